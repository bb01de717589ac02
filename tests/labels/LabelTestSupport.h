#pragma once

#include "labels/KALB_Labels.h"

#include <clocale>
#include <functional>
#include <locale>
#include <string>

namespace label_test
{
/// The text UNIT_get_LABEL appends to an empty string, as UTF-8.
inline std::string label (bool shortForm, int code, float x)
{
    juce::String text;
    UNIT_get_LABEL (shortForm, text, code, x);
    return text.toStdString();
}

inline std::string longLabel (int code, float x)
{
    return label (false, code, x);
}
inline std::string shortLabel (int code, float x)
{
    return label (true, code, x);
}

/// A formatter of the form F (juce::String&, float).
using Formatter = std::function<void (juce::String&, float)>;

inline std::string format (const Formatter& formatter, float x)
{
    juce::String text;
    formatter (text, x);
    return text.toStdString();
}

/// The float nearest to k / n, as a host choice or a panel cell passes it.
inline float choiceValue (int k, int n)
{
    return (float)k / (float)n;
}

/// Switches the C locale (LC_ALL, or one category) and the C++ global locale to a German one with a
/// decimal comma for its lifetime, and restores both afterwards.
class ScopedDecimalCommaLocale
{
public:
    explicit ScopedDecimalCommaLocale (int category = LC_ALL)
        : category (category)
    {
        const char* previous = std::setlocale (category, nullptr);
        previousC = previous != nullptr ? previous : "C";

        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" })
        {
            if (std::setlocale (category, name) != nullptr)
            {
                active = true;
                localeName = name;
                break;
            }
        }

        if (active)
        {
            try
            {
                previousCpp = std::locale::global (std::locale (localeName.c_str()));
                cppChanged = true;
            }
            catch (const std::runtime_error&)
            {
            }
        }
    }

    ~ScopedDecimalCommaLocale()
    {
        if (cppChanged)
            std::locale::global (previousCpp);

        std::setlocale (category, previousC.c_str());
    }

    ScopedDecimalCommaLocale (const ScopedDecimalCommaLocale&) = delete;
    ScopedDecimalCommaLocale& operator= (const ScopedDecimalCommaLocale&) = delete;

    /// False when no German locale is installed on this machine.
    bool isActive() const { return active; }

    /// True when printf now writes a decimal comma, i.e. the switch really changed number output.
    static bool printfUsesComma()
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "%.1f", 1.5);
        return std::string (buffer) == "1,5";
    }

private:
    int category;
    std::string previousC;
    std::string localeName;
    std::locale previousCpp;
    bool active = false;
    bool cppChanged = false;
};

/// Installs a translation for its lifetime and removes it afterwards.
class ScopedTranslation
{
public:
    explicit ScopedTranslation (const juce::String& fileContents)
    {
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (fileContents, false));
    }

    ~ScopedTranslation() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    ScopedTranslation (const ScopedTranslation&) = delete;
    ScopedTranslation& operator= (const ScopedTranslation&) = delete;
};
} // namespace label_test
