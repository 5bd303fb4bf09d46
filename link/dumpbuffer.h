#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// What the configurator receives of a settings dump: CR LF separated lines, one per slot
// from slot 0. Counting follows the receive buffer's rule (a last line still empty does not
// count). It keeps at most MaxLineLength characters of a line and takes characters only until
// LineCount + FrameLines lines are ended, so an answer that never ends holds its memory flat.
//
// It also judges whether what arrived can be the dump. A dump holds nothing but decimal
// numbers, one a line, exactly LineCount lines (the last one's line break may be missing).
// Ahead of its head may come the tail of a status frame the controller was sending when the
// request went out: its lines are recognised by their shape and left out, but only when the
// count shows that many lines more than a dump. Anything else is no dump.
class DumpBuffer
{
public:
    // One line per slot of the settings image.
    static constexpr int LineCount = 2048;
    // Lines that must have begun before the dump can be decoded: 0..2045 complete, 2046 begun.
    static constexpr int DecodableLines = 2047;
    // Far longer than any slot's number; the cut line can no longer pass as one.
    static constexpr int MaxLineLength = 64;
    // A status frame's lines: the most that can come ahead of the dump's head.
    static constexpr int FrameLines = 18;

    enum class Verdict
    {
        Pending,  // may still become a dump
        Dump,     // the dump, whole
        Short,    // fewer lines than a dump and nothing more coming
        NotADump, // holds what no dump can hold; faultLine() says where
    };

    void clear();
    // Takes characters until LineCount + FrameLines lines are ended; returns how many were taken.
    qsizetype append(QByteArrayView data);

    int lineCount() const;
    // Characters taken since the last clear(), dropped ones of cut lines included.
    qsizetype size() const { return m_taken; }
    // Without its line break; cut lines end in "…"; past the end an empty text.
    QString line(int index) const;
    // Every slot's line has arrived with its line break.
    bool isComplete() const { return m_lines.size() >= LineCount; }
    // No more is taken: the longest answer that can still be a dump has arrived.
    bool isFull() const { return m_lines.size() == LineCount + FrameLines; }
    bool isDecodable() const { return lineCount() >= DecodableLines; }
    // floor(100 * lines / 2047), held at 100.
    int progress() const;

    // What the lines received so far are. `ended`: nothing more is coming, so the count is
    // final and a last line without its break is taken as it is.
    Verdict verdict(bool ended) const;
    // Once the verdict is NotADump: the first line (from 0) that no dump can hold where it is.
    int faultLine(bool ended) const;
    // Once the verdict is Dump: the text of a slot's line, the frame's lines ahead left out.
    QString slotText(int slot) const;

    // The texts a dump's line can hold: a decimal number the settings can read.
    static bool isSlotText(QStringView text);
    // The texts line `frameLine` (0..FrameLines-1) of a status frame can hold; `cut`: only
    // its end may be there, the rest having come before the request.
    static bool isFrameLine(QStringView text, int frameLine, bool cut);

private:
    void takeCharacter(char c);
    void keep(char c);
    void endLine();
    // The line could be where it is: a dump's, or among the first lines a frame's.
    bool fits(int index, const QString& text) const;

    QList<QString> m_lines;
    QByteArray m_partial;
    bool m_pendingCr = false; // a CR that may still become half of a CR LF
    bool m_cut = false;       // the partial line lost characters beyond MaxLineLength
    bool m_overflow = false;  // characters came after the longest answer that can be a dump
    qsizetype m_taken = 0;
    int m_firstMisfit = -1; // the first ended line that fits nowhere; -1 while there is none
};
