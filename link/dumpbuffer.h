#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// What the configurator receives of a settings dump: CR LF separated lines, one per slot
// from slot 0. Counting follows the receive buffer's rule (a last line still empty does not
// count). It takes characters only until the last slot's line is ended, and keeps at most
// MaxLineLength characters of a line, so a dump that never ends holds its memory flat.
class DumpBuffer
{
public:
    // One line per slot of the settings image.
    static constexpr int LineCount = 2048;
    // Lines that must have begun before the dump can be decoded: 0..2045 complete, 2046 begun.
    static constexpr int DecodableLines = 2047;
    // Far longer than any slot's number; the cut line can no longer pass as one.
    static constexpr int MaxLineLength = 64;

    void clear();
    // Takes characters until the dump is complete; returns how many were taken.
    qsizetype append(QByteArrayView data);

    int lineCount() const;
    // Characters taken since the last clear(), dropped ones of cut lines included.
    qsizetype size() const { return m_taken; }
    // Without its line break; cut lines end in "…"; past the end an empty text.
    QString line(int index) const;
    // Every slot's line has arrived with its line break; nothing more is taken.
    bool isComplete() const { return m_lines.size() == LineCount; }
    bool isDecodable() const { return lineCount() >= DecodableLines; }
    // floor(100 * lines / 2047), held at 100.
    int progress() const;

private:
    void takeCharacter(char c);
    void keep(char c);
    void endLine();

    QList<QString> m_lines;
    QByteArray m_partial;
    bool m_pendingCr = false; // a CR that may still become half of a CR LF
    bool m_cut = false;       // the partial line lost characters beyond MaxLineLength
    qsizetype m_taken = 0;
};
