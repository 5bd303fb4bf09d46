#include "translations/translator.h"

#include <QCoreApplication>
#include <QTranslator>

QString translationFile(Language language)
{
    return language == Language::English ? QStringLiteral(":/translations/kelvor_en.qm") : QString();
}

bool installTranslation(Language language)
{
    const QString file = translationFile(language);
    if (file.isEmpty())
        return true;
    // Owned by the application: it translates for as long as the application runs.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
