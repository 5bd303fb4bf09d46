#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The language of what a user reads: the windows' texts, and the service's names in Home
// Assistant. Polish is the source; English is the one translation.
enum class Language
{
    Polish,
    English,
};

// "pl" or "en" as --language takes them; nothing for any other word.
std::optional<Language> languageFromCode(const QString& code);
QString languageCode(Language language);

// The windows' language: --language when given, else English when the desktop's first UI
// language is English (en, en-GB, en_US...), else Polish, the C locale among them.
Language windowLanguage(const QString& option, const QStringList& uiLanguages);

// Why a --language value is refused, or empty when it names a language.
QString languageProblem(const QString& value);
