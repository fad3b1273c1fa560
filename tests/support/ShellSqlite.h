#pragma once
// The sqlite3 shell (Debian sqlite3) as the other program that opens the
// operators' files: runs a script on a file, or holds a transaction open on
// it for as long as it lives.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

inline bool temShellSqlite() { return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty(); }

#define SALTA_SEM_SHELL_SQLITE()                                                                                       \
    do {                                                                                                               \
        if (!temShellSqlite())                                                                                         \
            GTEST_SKIP() << "the sqlite3 shell is not installed (Debian sqlite3; scripts/install-deps)";               \
    } while (0)

// What the shell writes (output and errors, in order) for `script` on `ficheiro`.
inline QString shellSqlite(const QString& ficheiro, const QString& script)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), ficheiro});
    if (!p.waitForStarted()) return QStringLiteral("<the shell did not start>");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("<the shell did not end>");
    }
    return QString::fromUtf8(p.readAll());
}

// The shell with a transaction open on a file: `inicio` runs when it is made
// ("BEGIN EXCLUSIVE; ..." keeps every other program out, "BEGIN IMMEDIATE;
// ..." lets them read but not write); the transaction is rolled back and the
// shell ended when it goes.
class ShellComTransaccao {
public:
    ShellComTransaccao(const QString& ficheiro, const QString& inicio)
    {
        p_.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), ficheiro});
        if (!p_.waitForStarted()) return;
        p_.write((inicio + QStringLiteral("\nSELECT 'pronto';\n")).toUtf8());
        QByteArray lido;
        const QDeadlineTimer prazo(60000);
        while (!lido.contains("pronto") && !prazo.hasExpired() && p_.state() == QProcess::Running) {
            p_.waitForReadyRead(100);
            lido += p_.readAllStandardOutput();
        }
        pronto_ = lido.contains("pronto");
        erros_ = QString::fromUtf8(p_.readAllStandardError());
    }
    ~ShellComTransaccao()
    {
        if (p_.state() != QProcess::Running) return;
        p_.write("ROLLBACK;\n.quit\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    ShellComTransaccao(const ShellComTransaccao&) = delete;
    ShellComTransaccao& operator=(const ShellComTransaccao&) = delete;

    // The transaction is open (else erros() says why).
    bool pronta() const { return pronto_; }
    // Hands the shell more of its script at once (".shell sleep 1\nCOMMIT;"
    // lets the lock go a second later, whatever the test does meanwhile).
    void escreve(const QString& script)
    {
        p_.write(script.toUtf8());
        p_.waitForBytesWritten(10000);
    }
    QString erros() const { return erros_; }

private:
    QProcess p_;
    bool pronto_ = false;
    QString erros_;
};
