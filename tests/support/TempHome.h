#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that is the program folder (VORN_HOME) while it lives;
// the variable is then given back as it was, or unset if it was unset.
class TempHome {
public:
    TempHome() : before_(qgetenv("VORN_HOME")), wasSet_(qEnvironmentVariableIsSet("VORN_HOME"))
    {
        if (dir_.isValid()) qputenv("VORN_HOME", QFile::encodeName(dir_.path()));
    }
    ~TempHome()
    {
        if (wasSet_)
            qputenv("VORN_HOME", before_);
        else
            qunsetenv("VORN_HOME");
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QByteArray before_;
    bool wasSet_;
    QTemporaryDir dir_;
};
