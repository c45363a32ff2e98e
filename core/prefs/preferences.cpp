/*
 * Holds the run's settings and signals only real changes; load() goes through setValues(), so
 * reading a file raises changed() at most once.
 */
#include "core/prefs/preferences.h"

namespace qel {

Preferences::Preferences(const QString& programDir, QObject* parent) : QObject(parent), programDir_(programDir)
{
}

void Preferences::setValues(const Settings& values)
{
    if (values == values_)
        return;
    values_ = values;
    emit changed();
}

void Preferences::setValue(Setting setting, const QString& value)
{
    if (values_[setting] == value)
        return;
    values_[setting] = value;
    emit changed();
}

bool Preferences::load()
{
    const std::optional<Settings> read = loadPreferences(programDir_);
    if (!read)
        return false;
    // A file equal to the current values still counts as loaded, but raises no signal.
    setValues(*read);
    return true;
}

std::optional<QString> Preferences::save() const
{
    return savePreferences(programDir_, values_);
}

}  // namespace qel
