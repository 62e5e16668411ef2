#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

// The app's key-value preferences. Typed getters return nothing for a missing key or a
// value stored with another type. Writes take effect at once.
class Preferences {
public:
    virtual ~Preferences() = default;

    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);

    bool containsKey(const QString &key) const { return raw(key).isValid(); }
    void remove(const QString &key) { removeRaw(key); }
    virtual QStringList keys() const = 0;

    // The raw stored value: bool, qint64, double, QString or QStringList.
    virtual QVariant raw(const QString &key) const = 0;

    // The process-wide store; the host or a test may replace it before the app starts.
    static std::shared_ptr<Preferences> shared();
    static void setShared(std::shared_ptr<Preferences> store);

protected:
    virtual void writeRaw(const QString &key, const QVariant &value) = 0;
    virtual void removeRaw(const QString &key) = 0;
};

// Preferences kept in memory only (tests).
class MemoryPreferences : public Preferences {
public:
    QStringList keys() const override;
    QVariant raw(const QString &key) const override;

protected:
    void writeRaw(const QString &key, const QVariant &value) override;
    void removeRaw(const QString &key) override;

private:
    QHash<QString, QVariant> m_values;
};

// Preferences in one INI file. Each value is stored with its type, so that a text "5"
// and the integer 5 stay apart.
class SettingsPreferences : public Preferences {
public:
    // The default file under the app's configuration directory.
    SettingsPreferences();
    explicit SettingsPreferences(const QString &filePath);
    ~SettingsPreferences() override;

    QStringList keys() const override;
    QVariant raw(const QString &key) const override;
    void sync();

protected:
    void writeRaw(const QString &key, const QVariant &value) override;
    void removeRaw(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
