/*
 * Maps the two language codes to Language and back, and picks the windows' language: an explicit
 * option wins, and otherwise only the first desktop UI language is looked at.
 */
#include "core/language.h"

std::optional<Language> languageFromCode(const QString& code)
{
    if (code == u"pl")
        return Language::Polish;
    if (code == u"en")
        return Language::English;
    return std::nullopt;
}

QString languageCode(Language language)
{
    // Any value other than English gives pl, so a code read by languageFromCode comes back
    // unchanged.
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("pl");
}

Language windowLanguage(const QString& option, const QStringList& uiLanguages)
{
    if (const auto chosen = languageFromCode(option))
        return *chosen;
    if (uiLanguages.isEmpty())
        return Language::Polish;
    const QString& first = uiLanguages.first();
    // The match ignores case, so "EN_us" counts as English, while "eng" or "en@x" give Polish.
    const bool english = first.compare(u"en", Qt::CaseInsensitive) == 0 ||
                         first.startsWith(u"en-", Qt::CaseInsensitive) ||
                         first.startsWith(u"en_", Qt::CaseInsensitive);
    return english ? Language::English : Language::Polish;
}

QString languageProblem(const QString& value)
{
    return languageFromCode(value) ? QString() : QStringLiteral("the language is pl or en");
}
