/*
 * Polish is the texts' source, so only English has a built-in translation file. installTranslation
 * puts that file's translator on the running application. translatedIn looks texts up in a
 * separate, process-wide English translator of its own, so it works whether or not anything is
 * installed.
 */
#include "translations/translator.h"

#include <QCoreApplication>
#include <QTranslator>

QString translationFile(Language language)
{
    return language == Language::English ? QStringLiteral(":/translations/kelvor_en.qm") : QString();
}

QString translatedIn(Language language, const char* context, const char* source)
{
    if (language == Language::Polish)
        return QString::fromUtf8(source);
    // Loaded once, on the first call for a language other than Polish, and never freed. If loading
    // fails it only warns; lookups then come back empty and the source is returned.
    static const QTranslator* const english = [] {
        auto* translator = new QTranslator;
        if (!translator->load(translationFile(Language::English)))
            qWarning("The English translation cannot be loaded");
        return translator;
    }();
    const QString translated = english->translate(context, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

bool installTranslation(Language language)
{
    const QString file = translationFile(language);
    if (file.isEmpty())
        return true;
    // Owned by the application: it translates for as long as the application runs.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A file that fails to load leaves nothing installed and gives false.
    if (!translator->load(file)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
