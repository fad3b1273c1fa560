// Reads the test list that CTest generates (--show-only=json-v1) and checks
// that every test runs with the timeout and environment meant for it, as
// testes-esperados.txt gives them: "programa|<executable>|<timeout>|<env>..."
// for the cases discovered in a test program, "suite|<name>|..." for a suite
// run in one process. Every other test needs a timeout of its own.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

// One line of the expected list. prazo is the TIMEOUT the test must carry. ambiente is its
// ENVIRONMENT entries, compared as a set so their order is free. vistos counts the CTest tests
// matched to it, and is checked afterwards only for suites.
struct Esperado {
    double prazo = 0;
    QSet<QString> ambiente;
    int vistos = 0;
};

// Every error goes to stderr through here, so stdout holds only the closing summary line.
void falha(const QString& texto) { std::fprintf(stderr, "%s\n", qPrintable(texto)); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exit code 2 means the check could not run (bad arguments, unreadable list, ctest failing); 1
    // means tests with wrong properties or an empty list.
    if (argc != 4) {
        falha(QStringLiteral("uso: verifica-testes <ctest> <pasta de construção> <testes-esperados.txt>"));
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::ReadOnly)) {
        falha(QStringLiteral("não se lê %1").arg(f.fileName()));
        return 2;
    }
    QHash<QString, Esperado> programas, suites;
    // Each line splits on '|': kind, name, timeout, then environment entries; e.g.
    // "programa|bin/x|60|A=1|B=2" gives programas["bin/x"] = {60, {A=1, B=2}}. Lines with fewer
    // than three fields, such as blank ones and the empty piece after the last newline, are
    // skipped. A repeated name replaces the earlier entry, and any kind but "suite" counts as a
    // program.
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QStringList campos = QString::fromUtf8(linha).split(QLatin1Char('|'));
        if (campos.size() < 3) continue;
        Esperado e;
        e.prazo = campos[2].toDouble();
        for (int i = 3; i < campos.size(); ++i) e.ambiente.insert(campos[i]);
        (campos[0] == QLatin1String("suite") ? suites : programas).insert(campos[1], e);
    }

    QProcess ctest;
    // --show-only lists the tests without running them; a start failure or a run past ten minutes
    // also makes waitForFinished false.
    ctest.start(QString::fromLocal8Bit(argv[1]),
                {QStringLiteral("--test-dir"), QString::fromLocal8Bit(argv[2]), QStringLiteral("--show-only=json-v1")});
    if (!ctest.waitForFinished(600000) || ctest.exitCode() != 0) {
        falha(QStringLiteral("ctest --show-only falhou: %1").arg(QString::fromLocal8Bit(ctest.readAllStandardError())));
        return 2;
    }
    // Output that is not JSON, or lacks "tests", gives an empty array and ends here with exit code
    // 1.
    const QJsonArray testes = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value("tests").toArray();
    if (testes.isEmpty()) {
        falha(QStringLiteral("a lista de testes está vazia"));
        return 1;
    }

    int erros = 0;
    for (const QJsonValue& v : testes) {
        const QJsonObject t = v.toObject();
        const QString nome = t.value("name").toString();
        double prazo = 0;
        QSet<QString> ambiente;
        // A test without TIMEOUT keeps 0, and one without ENVIRONMENT keeps an empty set.
        for (const QJsonValue& p : t.value("properties").toArray()) {
            const QJsonObject o = p.toObject();
            if (o.value("name") == QLatin1String("TIMEOUT")) prazo = o.value("value").toDouble();
            if (o.value("name") == QLatin1String("ENVIRONMENT"))
                for (const QJsonValue& a : o.value("value").toArray()) ambiente.insert(a.toString());
        }
        const QString programa = t.value("command").toArray().first().toString();
        // A suite matches by test name and takes precedence over a program, which matches by the
        // test command's first element, the executable.
        Esperado* e = suites.contains(nome)          ? &suites[nome]
                      : programas.contains(programa) ? &programas[programa]
                                                     : nullptr;
        // Every test needs a timeout, whether or not the list names it.
        if (prazo <= 0) {
            falha(QStringLiteral("%1: sem TIMEOUT").arg(nome));
            ++erros;
        }
        // Tests the list does not name are only checked for a timeout.
        if (!e) continue;
        ++e->vistos;
        if (prazo != e->prazo) {
            falha(QStringLiteral("%1: TIMEOUT %2, esperado %3").arg(nome).arg(prazo).arg(e->prazo));
            ++erros;
        }
        // The sets must be equal, so an extra entry and a missing one both fail; the message joins
        // each set with spaces in hash order.
        if (ambiente != e->ambiente) {
            falha(QStringLiteral("%1: ENVIRONMENT [%2], esperado [%3]")
                      .arg(nome, QStringList(ambiente.values()).join(QLatin1Char(' ')),
                           QStringList(e->ambiente.values()).join(QLatin1Char(' '))));
            ++erros;
        }
    }
    // A program's cases may all run in suites of their own; a suite is one test.
    for (auto it = suites.cbegin(); it != suites.cend(); ++it)
        if (it->vistos == 0) {
            falha(QStringLiteral("%1: não está na lista").arg(it.key()));
            ++erros;
        }
    // The exit code is 0 only when no error was counted.
    std::printf("%lld testes, %d com propriedades erradas\n", static_cast<long long>(testes.size()), erros);
    return erros ? 1 : 0;
}
