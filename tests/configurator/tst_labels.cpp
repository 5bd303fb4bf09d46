// The labels, ranges and defaults of the table of settings, against the window itself: a
// report or a check must name a setting as the window does and accept what its editor
// accepts, and a new window holds the defaults.

#include "configurator/editorbehaviour.h"
#include "configurator/layout.h"
#include "configurator/mainform.h"
#include "controls/spinedit.h"
#include "controls/timeedit.h"
#include "settings/settingsimage.h"
#include "settings/settingstable.h"
#include "settings/settingsvalues.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>

using SettingsTable::Kind;

namespace {

// The caption of a label as a reader says it: the unit in brackets and the padding dropped.
QString spoken(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\[[^]]*\\]")));
    return text.simplified();
}

// The section holding `w`: its outermost group box, or for a control laid over a
// section's border (the timers' output check boxes) the section under it.
QGroupBox* sectionOf(QWidget* w, QWidget* content)
{
    QGroupBox* outer = nullptr;
    for (QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(p))
            outer = box;
    if (outer)
        return outer;
    const QPoint centre = w->mapTo(content, w->rect().center());
    for (QGroupBox* box : content->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (box->geometry().contains(centre))
            return box;
    return nullptr;
}

// Every caption shown in the section (labels, frame titles and button texts), and the
// control's own text and hint ("Tmin" beside "Temp. dzień").
QStringList captionsFor(QWidget* w, QGroupBox* section)
{
    QStringList captions{section->title().simplified(), w->toolTip().simplified()};
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        captions << spoken(button->text());
    for (QLabel* label : section->findChildren<QLabel*>())
        captions << spoken(label->text());
    for (QGroupBox* box : section->findChildren<QGroupBox*>())
        captions << box->title().simplified();
    for (QAbstractButton* button : section->findChildren<QAbstractButton*>())
        captions << spoken(button->text());
    captions.removeAll(QString());
    return captions;
}

// The window shows the two ends of a from-to pair as "-" between the editors; the
// reports say which end.
const QStringList PairEnds{QStringLiteral("od"), QStringLiteral("do")};

// A part of a label is a caption of the section, or a caption followed by further
// captions or a pair end ("Dzień Praca", "Oswietlenie A od").
bool shownIn(const QString& part, const QStringList& captions)
{
    if (part.isEmpty())
        return false;
    if (captions.contains(part))
        return true;
    for (const QString& c : captions) {
        if (!part.startsWith(c + QLatin1Char(' ')))
            continue;
        const QString rest = part.mid(c.size() + 1);
        if (PairEnds.contains(rest) || shownIn(rest, captions))
            return true;
    }
    return false;
}

} // namespace

class LabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_form = std::make_unique<MainForm>(m_image); }

    void labelMatchesWindow_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < SettingCount; ++i)
            QTest::newRow(SettingsTable::Rows[i].key) << i;
    }

    void labelMatchesWindow()
    {
        QFETCH(int, row);
        const SettingsTable::Row& l = SettingsTable::Rows[row];
        QWidget* w = m_form->control(Layout::controlName(l.setting));
        QVERIFY2(w, l.key);

        QGroupBox* section = sectionOf(w, m_form->content());
        QVERIFY(section);
        QCOMPARE(QString::fromUtf8(l.section), section->title().simplified());

        // "frame, frame, caption": each part is shown in the section.
        const QStringList captions = captionsFor(w, section);
        const QStringList parts = QString::fromUtf8(l.label).split(QStringLiteral(", "));
        for (const QString& part : parts)
            QVERIFY2(shownIn(part, captions), qPrintable(part));
        if (l.kind == Kind::FanMode)
            QCOMPARE(QString::fromUtf8(l.choices), spoken(qobject_cast<QAbstractButton*>(w)->text()));
        if (l.kind == Kind::Flag || l.kind == Kind::InvertedFlag || l.kind == Kind::Choice)
            QCOMPARE(parts.last(), spoken(qobject_cast<QAbstractButton*>(w)->text()));
    }

    void rangeMatchesEditor_data() { labelMatchesWindow_data(); }

    void rangeMatchesEditor()
    {
        QFETCH(int, row);
        const SettingsTable::Row& l = SettingsTable::Rows[row];
        QWidget* w = m_form->control(Layout::controlName(l.setting));
        QVERIFY(w);
        int minValue = 0;
        int maxValue = 0;
        if (auto* spin = qobject_cast<SpinEdit*>(w)) {
            minValue = spin->minValue();
            maxValue = spin->maxValue();
        } else if (auto* slider = qobject_cast<QSlider*>(w)) {
            minValue = slider->minimum();
            maxValue = slider->maximum();
        } else if (auto* time = qobject_cast<TimeEdit*>(w)) {
            minValue = time->minValue();
            maxValue = time->maxValue();
        } else {
            QVERIFY2(qobject_cast<QAbstractButton*>(w), l.key);
            QCOMPARE(l.maxValue, 0); // a button has no range
            return;
        }
        QCOMPARE(l.minValue, minValue);
        QCOMPARE(l.maxValue, maxValue);
    }

    // Every setting of a new window as the defaults have it, the programmes empty.
    void windowStartsAtDefaults()
    {
        const SettingsEditor& window = m_form->behaviour().editor();
        const SettingsValues defaults = SettingsValues::defaults();
        for (const SettingsTable::Row& row : SettingsTable::Rows) {
            switch (row.kind) {
            case Kind::Flag:
            case Kind::InvertedFlag:
            case Kind::FanMode:
                QVERIFY2(window.isChecked(row.setting) == defaults.isChecked(row.setting), row.key);
                break;
            case Kind::Choice:
                QVERIFY2(window.isChecked(row.setting) == defaults.isChecked(row.setting), row.key);
                QCOMPARE(window.itemIndex(row.setting), defaults.itemIndex(row.setting));
                break;
            default:
                QCOMPARE(window.value(row.setting), defaults.value(row.setting));
                break;
            }
        }
        for (int j = 0; j < Programmes::Count; ++j) {
            QCOMPARE(window.programmeTime(j, Programmes::Edge::On), 0);
            QCOMPARE(window.programmeTime(j, Programmes::Edge::Off), 0);
            for (int d = 0; d < Programmes::DaysPerWeek; ++d)
                QVERIFY(!window.isDayChecked(j, d));
        }
    }

private:
    SettingsImage m_image;
    std::unique_ptr<MainForm> m_form;
};

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
