#include "bench/benchutil.h"
#include "settings/settingscodec.h"
#include "settings/settingsimage.h"
#include "tests/support/mapeditor.h"

#include <QTextStream>

int main()
{
    // A full editor: every setting and every programme set, fan mode CYKL so all slots are written.
    MapEditor editor;
    QStringList values = {"RadioButton3=1", "RxSlider1=128", "CurrencyEdit5=1259", "CurrencyEdit6=30",
                          "CheckBox2=1",    "RadioGroup2=1", "RxSpinEdit6=-3",     "RxSpinEdit7=695"};
    for (int j = 0; j < 144; ++j) {
        values << QStringLiteral("CurrencyEdit%1=123400").arg(15 + 2 * j)
               << QStringLiteral("CurrencyEdit%1=123515").arg(16 + 2 * j);
        for (int d = 0; d < 7; d += 2)
            values << QStringLiteral("CheckBox%1=1").arg(10 + 7 * j + d);
    }
    editor.apply(values);

    SettingsImage image;
    const int runs = 2001;
    EncodeSettings(image, editor, 0); // warm-up, builds the name cache
    const double encode = Bench::medianMicros(runs, [&] { EncodeSettings(image, editor, 0); });

    MapEditor target;
    target.setLogging(false);
    DecodeSettings(image, target);
    const double decode = Bench::medianMicros(runs, [&] { DecodeSettings(image, target); });

    QTextStream out(stdout);
    out << "EncodeSettings, full image: " << encode << " us per call (median of " << runs << ")\n";
    out << "DecodeSettings, full image: " << decode << " us per call (median of " << runs << ")\n";
    return 0;
}
