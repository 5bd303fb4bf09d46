// The table of settings against the tables it replaces: the slot map, the labels, the
// defaults and the editor pairs, matched by slot.
#include "settings/defaults.h"
#include "settings/editorpairs.h"
#include "settings/settingslabels.h"
#include "settings/settingstable.h"
#include "settings/slotmap.h"

#include <QTest>

using SettingsTable::Kind;
using SettingsTable::Row;

namespace {

// The new row with a place at `slot`, and the fan mode of that place.
const Row* rowAt(int slot, std::optional<Setting>* fanMode = nullptr)
{
    // Searches both places of every row, at and alsoAt, so a row that is reached only through its
    // second slot is still found. The fanMode output is written only when a slot matches.
    for (const Row& row : SettingsTable::Rows) {
        for (const SettingsTable::Place& p : {row.at, row.alsoAt}) {
            if (p.slot == slot) {
                if (fanMode)
                    *fanMode = p.fanMode;
                return &row;
            }
        }
    }
    // Returned when no row has a place at this slot. Callers check for it with QVERIFY2 or by
    // comparing pointers.
    return nullptr;
}

const Row* rowOfControl(const char* control)
{
    // Takes a control name through the old slot map to its slot, and then to the row placed there.
    // Entries without a control name are skipped.
    for (const SlotMap::Entry& e : SlotMap::Entries) {
        if (e.control && std::string_view(e.control) == control)
            return rowAt(e.slot);
    }
    return nullptr;
}

// The old Hhmm kind is split in the new table into Clock and Duration, so either one matches it.
// Every other kind must map to its namesake.
bool sameKind(SlotMap::Kind old, Kind now)
{
    switch (old) {
    case SlotMap::Kind::Hhmm:
        return now == Kind::Clock || now == Kind::Duration;
    case SlotMap::Kind::Whole:
        return now == Kind::Whole;
    case SlotMap::Kind::UnitsTenths:
        return now == Kind::UnitsTenths;
    case SlotMap::Kind::UnitsHundredths:
        return now == Kind::UnitsHundredths;
    case SlotMap::Kind::Tenths:
        return now == Kind::Tenths;
    case SlotMap::Kind::Hundredths:
        return now == Kind::Hundredths;
    case SlotMap::Kind::Flag:
        return now == Kind::Flag;
    case SlotMap::Kind::InvertedFlag:
        return now == Kind::InvertedFlag;
    case SlotMap::Kind::Choice:
        return now == Kind::Choice;
    case SlotMap::Kind::TempCorrection:
        return now == Kind::TempCorrection;
    case SlotMap::Kind::FanMode:
        return now == Kind::FanMode;
    case SlotMap::Kind::Fixed:
        // Fixed slots have no row at all, so no kind can match them.
        return false;
    }
    return false;
}

} // namespace

class TestSettingsTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slotMapAgrees()
    {
        int placed = 0;
        for (const SlotMap::Entry& e : SlotMap::Entries) {
            // A fixed old entry must appear in FixedSlots with the same slot and the same text,
            // rather than in any row.
            if (e.kind == SlotMap::Kind::Fixed) {
                bool found = false;
                for (const SettingsTable::FixedSlot& f : SettingsTable::FixedSlots)
                    found = found || (f.slot == e.slot && std::string_view(f.text) == e.text);
                QVERIFY2(found, qPrintable(QString::number(e.slot)));
                continue;
            }
            std::optional<Setting> fanMode;
            const Row* row = rowAt(e.slot, &fanMode);
            QVERIFY2(row, e.control);
            ++placed;
            QVERIFY2(sameKind(e.kind, row->kind), e.control);
            // A place carries a fan mode exactly when the old entry names one. The row of that fan
            // mode must also be the row of the control the old entry names.
            QCOMPARE(fanMode.has_value(), e.fanMode != nullptr);
            if (e.fanMode)
                QCOMPARE(rowOfControl(e.fanMode), &SettingsTable::rowOf(*fanMode));
        }
        int places = 0;
        // A slot of 0 counts as no place. Equal totals mean the table holds no place that the old
        // map lacks.
        for (const Row& row : SettingsTable::Rows)
            places += (row.at.slot != 0) + (row.alsoAt.slot != 0);
        QCOMPARE(places, placed);
        QCOMPARE(std::size(SettingsTable::FixedSlots), std::size_t(8));
    }

    void decodeOrderAgrees()
    {
        QList<int> old;
        for (const SlotMap::DecodeStep& s : SlotMap::DecodeOrder) {
            // Programme steps are dropped from the old order, because the new DecodeOrder lists
            // settings only. Each setting is compared by the first slot of its row.
            if (s.step != SlotMap::ProgrammesStep)
                old << s.slot;
        }
        QList<int> now;
        for (Setting s : SettingsTable::DecodeOrder)
            now << SettingsTable::rowOf(s).at.slot;
        QCOMPARE(now, old);
    }

    void labelsAgree()
    {
        // Labels and rows are matched by index, so both tables must keep one order.
        QCOMPARE(std::size(SettingsLabels::Labels), std::size(SettingsTable::Rows));
        for (std::size_t i = 0; i < std::size(SettingsLabels::Labels); ++i) {
            const SettingsLabels::Label& l = SettingsLabels::Labels[i];
            const Row& row = SettingsTable::Rows[i];
            QCOMPARE(rowOfControl(l.control), &row);
            QCOMPARE(QString::fromUtf8(row.section), QString::fromUtf8(l.section));
            QCOMPARE(QString::fromUtf8(row.label), QString::fromUtf8(l.label));
            QCOMPARE(QString::fromUtf8(row.unit), QString::fromUtf8(l.unit));
            QCOMPARE(row.decimals, l.decimals);
            QCOMPARE(row.minValue, l.minValue);
            QCOMPARE(row.maxValue, l.maxValue);
            QCOMPARE(QString::fromUtf8(row.choices), QString::fromUtf8(l.choices));
            QCOMPARE(row.kind == Kind::Clock, l.format == SettingsLabels::Format::Clock);
            QCOMPARE(row.kind == Kind::Duration, l.format == SettingsLabels::Format::Duration);
        }
        for (int t = 0; t < 3; ++t)
            QCOMPARE(QString::fromUtf8(SettingsTable::TimerSections[t]),
                     QString::fromUtf8(SettingsLabels::TimerSections[t]));
    }

    void defaultsAgree()
    {
        // Each old default's slot texts are what the new default stores.
        for (const Defaults::Setting& d : Defaults::Settings) {
            const Row* row = rowOfControl(d.control);
            QVERIFY2(row, d.control);
            // Two-part defaults are combined in the row's unit. For example, texts "6" and "95" on
            // a UnitsHundredths row give 6 * 100 + 95 = 695. On a UnitsTenths row, "29" and "0"
            // give 290.
            int v = QByteArray(d.text).toInt();
            if (d.second)
                v = v * (row->kind == Kind::UnitsTenths ? 10 : 100) + QByteArray(d.second).toInt();
            // An inverted flag stores the opposite of its slot: slot text 0 gives start 1, and any
            // other number gives 0.
            if (row->kind == Kind::InvertedFlag)
                v = v == 0;
            QCOMPARE(row->start, v);
        }
        // Settings without an old default start at what a zero slot decodes to.
        for (const Row& row : SettingsTable::Rows) {
            bool listed = false;
            for (const Defaults::Setting& d : Defaults::Settings)
                listed = listed || rowOfControl(d.control) == &row;
            if (!listed)
                QCOMPARE(row.start, row.kind == Kind::InvertedFlag ? 1 : 0);
        }
    }

    void pairsAgree()
    {
        int pairs = 0;
        // Time pairs and spin pairs are checked together. The row of a pair's second control must
        // name the first control's row as its partner, with the same margin.
        for (const auto* list : {&EditorPairs::TimePairs, &EditorPairs::SpinPairs}) {
            for (const EditorPairs::Pair& p : *list) {
                const Row* second = rowOfControl(p.second);
                QVERIFY(second);
                QVERIFY(second->partner);
                QCOMPARE(&SettingsTable::rowOf(*second->partner), rowOfControl(p.first));
                QCOMPARE(second->margin, p.margin);
                ++pairs;
            }
        }
        int partners = 0;
        for (const Row& row : SettingsTable::Rows)
            partners += row.partner.has_value();
        // Equal counts mean that every partner in the table comes from some listed pair.
        QCOMPARE(partners, pairs);
    }
};

QTEST_GUILESS_MAIN(TestSettingsTable)
#include "tst_settingstable.moc"
