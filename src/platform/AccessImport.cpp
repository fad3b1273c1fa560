#include "platform/AccessImport.h"

#include "platform/Database.h"
#include "platform/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>

#include <cstdio>

namespace vorn::platform {

namespace {

constexpr int kProcessTimeoutMs = 30 * 60 * 1000;

QString besideTwin(const QString& access)
{
    const QFileInfo fi(access);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".sqlite"));
}

QString cacheTwin(const QString& access)
{
    const QFileInfo fi(access);
    const QByteArray h = QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(),
                                                  QCryptographicHash::Sha1).toHex().left(10);
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::temp().filePath(QStringLiteral("vorn-cache"));
    return QDir(base).filePath(QStringLiteral("bd/") + fi.completeBaseName() + QLatin1Char('-') +
                               QString::fromLatin1(h) + QStringLiteral(".sqlite"));
}

bool freshTwin(const QString& twin, const QFileInfo& access)
{
    const QFileInfo t(twin);
    return t.exists() && t.lastModified() > access.lastModified();
}

bool canWriteIn(const QString& dir)
{
    QFile probe(QDir(dir).filePath(QStringLiteral(".vorn-escrita-%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

DbError unreadable(const QString& access, const QString& detail)
{
    return DbError(dberro::FormatoNaoReconhecido,
                   QStringLiteral("Formato de base de dados não reconhecido: '%1'%2")
                       .arg(access, detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + detail + QLatin1Char(')')));
}

// Runs an mdbtools command (argument list, never a shell); gives its output.
QByteArray runTool(const QString& program, const QStringList& args, const QString& access)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted())
        throw DbError(dberro::ImportacaoFalhou,
                      QStringLiteral("Não foi possível executar %1 para importar '%2'.").arg(program, access));
    p.closeWriteChannel();
    if (!p.waitForFinished(kProcessTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        throw DbError(dberro::ImportacaoFalhou,
                      QStringLiteral("A importação de '%1' excedeu o tempo.").arg(access));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw unreadable(access, QString::fromUtf8(p.readAllStandardError()).trimmed());
    return p.readAllStandardOutput();
}

struct Column {
    QString name;
    QString kind; // INTEGER, REAL, TEXT, BLOB, DATE, OTHER
};

struct TableDef {
    QString name;
    QList<Column> columns;
};

QString kindOf(const QString& mdbType)
{
    const QString t = mdbType.toUpper();
    if (t == QLatin1String("INTEGER"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("REAL") || t == QLatin1String("NUMERIC") || t == QLatin1String("DOUBLE"))
        return QStringLiteral("REAL");
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("TEXT") || t.startsWith(QLatin1String("CHAR")))
        return QStringLiteral("TEXT");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("BLOB");
    if (t == QLatin1String("DATETIME"))
        return QStringLiteral("DATE");
    return QStringLiteral("OTHER");
}

// Reads the CREATE TABLE blocks of `mdb-schema <file> sqlite`.
QList<TableDef> parseSchema(const QString& text)
{
    static const QRegularExpression tableRe(QStringLiteral("^CREATE TABLE `(.+)`\\s*$"));
    static const QRegularExpression colRe(QStringLiteral("^\\s*`(.+)`\\s+([A-Za-z_][A-Za-z0-9_ ()]*?)\\s*,?\\s*$"));
    QList<TableDef> out;
    TableDef* cur = nullptr;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed().isEmpty() ? QString() : raw;
        if (line.isEmpty())
            continue;
        auto tm = tableRe.match(line.trimmed());
        if (tm.hasMatch()) {
            out.append({tm.captured(1), {}});
            cur = &out.last();
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String(");"))) {
            cur = nullptr;
            continue;
        }
        if (!cur)
            continue;
        auto cm = colRe.match(line);
        if (cm.hasMatch())
            cur->columns.append({cm.captured(1), kindOf(cm.captured(2).trimmed())});
    }
    return out;
}

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString declaredType(const QString& kind)
{
    if (kind == QLatin1String("INTEGER"))
        return QStringLiteral("INTEGER");
    if (kind == QLatin1String("REAL"))
        return QStringLiteral("REAL");
    if (kind == QLatin1String("BLOB"))
        return QStringLiteral("BLOB");
    if (kind == QLatin1String("TEXT") || kind == QLatin1String("DATE"))
        return QStringLiteral("TEXT COLLATE NOCASE");
    return QString();
}

QVariant valueOf(const QString& field, const QString& kind)
{
    if (field.isNull())
        return QVariant();
    if (kind == QLatin1String("INTEGER")) {
        bool ok = false;
        const qlonglong n = field.toLongLong(&ok);
        if (ok)
            return n;
        const double d = field.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("REAL")) {
        bool ok = false;
        const double d = field.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("BLOB"))
        return QByteArray::fromHex(field.toLatin1());
    return field;
}

void importInto(const QString& access, const QSqlDatabase& db)
{
    const QString schemaText = QString::fromUtf8(
        runTool(QStringLiteral("mdb-schema"), {QStringLiteral("--no-indexes"), QStringLiteral("--no-relations"), access, QStringLiteral("sqlite")}, access));
    const QList<TableDef> defs = parseSchema(schemaText);
    const QStringList tables = accessTables(access);

    Transaction tx(db);
    for (const QString& table : tables) {
        const TableDef* def = nullptr;
        for (const TableDef& d : defs)
            if (d.name == table)
                def = &d;
        if (!def)
            throw DbError(dberro::ImportacaoFalhou,
                          QStringLiteral("Estrutura da tabela '%1' ilegível em '%2'.").arg(table, access));
        QStringList cols;
        for (const Column& c : def->columns)
            cols << (quoteIdent(c.name) + QLatin1Char(' ') + declaredType(c.kind)).trimmed();
        exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(table), cols.join(QStringLiteral(", "))));

        const QString csv = QString::fromUtf8(runTool(
            QStringLiteral("mdb-export"),
            {QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
             QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"), access, table},
            access));
        const QList<QStringList> rows = parseExportCsv(csv);
        if (rows.isEmpty())
            continue;
        const QStringList header = rows.first();
        QList<QString> kinds;
        QStringList names, marks;
        for (const QString& h : header) {
            QString kind = QStringLiteral("OTHER");
            for (const Column& c : def->columns)
                if (c.name == h)
                    kind = c.kind;
            kinds << kind;
            names << quoteIdent(h);
            marks << QStringLiteral("?");
        }
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(quoteIdent(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            throw errorFrom(ins.lastError());
        for (int r = 1; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            if (row.size() != header.size())
                throw DbError(dberro::ImportacaoFalhou,
                              QStringLiteral("Linha %1 da tabela '%2' ilegível em '%3'.").arg(r).arg(table, access));
            for (int i = 0; i < row.size(); ++i)
                ins.bindValue(i, valueOf(row[i], kinds[i]));
            if (!ins.exec())
                throw errorFrom(ins.lastError());
        }
    }
    criaIndices(db);
    tx.commit();
}

} // namespace

QList<QStringList> parseExportCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;     // the current field was quoted
    bool inQuotes = false;   // inside the quotes now
    bool fieldStarted = false;
    const auto endField = [&] {
        if (quoted)
            row << (field.isNull() ? QString(QStringLiteral("")) : field);
        else
            row << (field.isEmpty() ? QString() : field);
        field = QString();
        quoted = false;
        fieldStarted = false;
    };
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted) {
            inQuotes = quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            endField();
            rows << row;
            row.clear();
        } else {
            field.append(c);
            fieldStarted = true;
        }
    }
    if (fieldStarted || !row.isEmpty()) {
        endField();
        rows << row;
    }
    return rows;
}

QStringList accessTables(const QString& access)
{
    const QString out = QString::fromUtf8(runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access}, access));
    QStringList tables;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            tables << QString(line).remove(QLatin1Char('\r'));
    }
    return tables;
}

QString accessWorkingFile(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString beside = besideTwin(accessPath);
    const QString cache = cacheTwin(accessPath);
    if (!access.exists()) {
        if (QFileInfo::exists(beside))
            return QFileInfo(beside).canonicalFilePath();
        if (QFileInfo::exists(cache))
            return QFileInfo(cache).canonicalFilePath();
        throw DbError(dberro::FicheiroNaoEncontrado,
                      QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(accessPath));
    }
    if (freshTwin(beside, access))
        return QFileInfo(beside).canonicalFilePath();
    if (freshTwin(cache, access))
        return QFileInfo(cache).canonicalFilePath();
    if (canWriteIn(access.absolutePath()))
        return beside;
    return cache;
}

QString importIfNeeded(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString twin = accessWorkingFile(accessPath);
    if (!access.exists() || freshTwin(twin, access))
        return QFileInfo(twin).canonicalFilePath();
    if (!access.isReadable())
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível ler o ficheiro '%1'.").arg(accessPath));
    importAccess(accessPath, twin);
    return QFileInfo(twin).canonicalFilePath();
}

void importAccess(const QString& accessPath, const QString& sqlitePath)
{
    QDir().mkpath(QFileInfo(sqlitePath).absolutePath());
    const QString temp = sqlitePath + QStringLiteral(".importar-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    const auto cleanup = [&] {
        closeDatabase(temp);
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    try {
        QSqlDatabase db = createDatabase(temp);
        importInto(accessPath, db);
        db = QSqlDatabase();
        closeDatabase(temp);
    } catch (...) {
        cleanup();
        throw;
    }
    // rename() replaces the old twin in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(sqlitePath).constData()) != 0) {
        cleanup();
        throw DbError(dberro::ImportacaoFalhou,
                      QStringLiteral("Não foi possível gravar '%1'.").arg(sqlitePath));
    }
}

} // namespace vorn::platform
