// The eleven settings of the run, their file "qel20.pre" in the program
// folder, and a signal when they change. The preferences window shows and
// edits them; every other part of the program reads them here.
#pragma once

#include "core/prefs/settings.h"

#include <QObject>
#include <QString>

#include <optional>

namespace qel {

class Preferences : public QObject {
    Q_OBJECT
public:
    explicit Preferences(const QString& programDir = QString(), QObject* parent = nullptr);

    const Settings& values() const { return values_; }
    const QString& value(Setting setting) const { return values_[setting]; }
    void setValues(const Settings& values);
    void setValue(Setting setting, const QString& value);

    // "N" in the port setting: no modem. Only exactly "N" counts.
    bool hasNoModem() const { return value(FComm) == QLatin1String("N"); }

    // Reads the file of the program folder. False when it is missing,
    // unreadable or ends before eleven fields; nothing changes then.
    bool load();
    // Writes the values to the file, replacing it whole or not at all. On
    // failure, returns what failed.
    std::optional<QString> save() const;

    const QString& programDir() const { return programDir_; }

signals:
    void changed();

private:
    QString programDir_;
    Settings values_;
};

}  // namespace qel
