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
#include <QStringDecoder>
#include <QTemporaryFile>

#include <cmath>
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
    const QByteArray h =
        QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::temp().filePath(QStringLiteral("vorn-cache"));
    return QDir(base).filePath(QStringLiteral("bd/") + fi.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(h)
                               + QStringLiteral(".sqlite"));
}

bool freshTwin(const QString& twin, const QFileInfo& access)
{
    const QFileInfo t(twin);
    return t.exists() && t.lastModified() > access.lastModified();
}

bool canWriteIn(const QString& dir)
{
    QFile probe(QDir(dir).filePath(QStringLiteral(".vorn-escrita-%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

DbError unreadable(const QString& access, const QString& detail)
{
    return DbError(
        dberro::FormatoNaoReconhecido,
        QStringLiteral("Formato de base de dados não reconhecido: '%1'%2")
            .arg(access, detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + detail + QLatin1Char(')')));
}

// Runs an mdbtools command (argument list, never a shell); gives its output.
// The file is named by its absolute path, so that it never reads as an
// option; `entrada` is written to the command's standard input.
QByteArray runTool(const QString& program, const QStringList& args, const QString& access,
                   const QString& outputFile = QString(), const QByteArray& entrada = QByteArray())
{
    Q_ASSERT(QFileInfo(access).isAbsolute());
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    if (!outputFile.isEmpty()) p.setStandardOutputFile(outputFile, QIODevice::Truncate);
    p.start();
    if (!p.waitForStarted())
        throw DbError(dberro::ImportacaoFalhou,
                      QStringLiteral("Não foi possível executar %1 para importar '%2'.").arg(program, access));
    if (!entrada.isEmpty()) p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(kProcessTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        throw DbError(dberro::ImportacaoFalhou, QStringLiteral("A importação de '%1' excedeu o tempo.").arg(access));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw unreadable(access, QString::fromUtf8(p.readAllStandardError()).trimmed());
    return p.readAllStandardOutput();
}

// The table export, a process of its own: installed beside the program, or
// where the build put it. It takes the table's name on its standard input.
QString exportador()
{
    const QString junto = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorn-exporta-mdb"));
    if (QCoreApplication::instance() && QFileInfo(junto).isExecutable()) return junto;
    return QStringLiteral(VORN_EXPORTA_MDB);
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
    if (t == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (t == QLatin1String("REAL") || t == QLatin1String("NUMERIC") || t == QLatin1String("DOUBLE"))
        return QStringLiteral("REAL");
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("TEXT") || t.startsWith(QLatin1String("CHAR")))
        return QStringLiteral("TEXT");
    if (t == QLatin1String("BLOB")) return QStringLiteral("BLOB");
    if (t == QLatin1String("DATETIME")) return QStringLiteral("DATE");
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
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        auto tm = tableRe.match(line);
        if (tm.hasMatch()) {
            out.append({tm.captured(1), {}});
            cur = &out.last();
            continue;
        }
        if (line.startsWith(QLatin1String(");"))) {
            cur = nullptr;
            continue;
        }
        if (!cur) continue;
        auto cm = colRe.match(line);
        if (cm.hasMatch()) cur->columns.append({cm.captured(1), kindOf(cm.captured(2).trimmed())});
    }
    return out;
}

QString declaredType(const QString& kind)
{
    if (kind == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (kind == QLatin1String("REAL")) return QStringLiteral("REAL");
    if (kind == QLatin1String("BLOB")) return QStringLiteral("BLOB");
    if (kind == QLatin1String("TEXT") || kind == QLatin1String("DATE")) return QStringLiteral("TEXT COLLATE NOCASE");
    return QString();
}

QVariant valueOf(const QString& field, const QString& kind)
{
    if (field.isNull()) return QVariant();
    // A NaN would be stored as Null, hiding that the value is damaged: it
    // stays as its text, which no reader takes for a number.
    if (kind == QLatin1String("INTEGER")) {
        bool ok = false;
        const qlonglong n = field.toLongLong(&ok);
        if (ok) return n;
        const double d = field.toDouble(&ok);
        return ok && !std::isnan(d) ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("REAL")) {
        bool ok = false;
        const double d = field.toDouble(&ok);
        return ok && !std::isnan(d) ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("BLOB")) return QByteArray::fromHex(field.toLatin1());
    return field;
}

void importInto(const QString& access, const QSqlDatabase& db)
{
    const QString schemaText = QString::fromUtf8(runTool(
        QStringLiteral("mdb-schema"),
        {QStringLiteral("--no-indexes"), QStringLiteral("--no-relations"), access, QStringLiteral("sqlite")}, access));
    const QList<TableDef> defs = parseSchema(schemaText);
    const QStringList tables = accessTables(access);

    Transaction tx(db);
    for (const QString& table : tables) {
        const TableDef* def = nullptr;
        for (const TableDef& d : defs)
            if (d.name == table) def = &d;
        if (!def)
            throw DbError(dberro::ImportacaoFalhou,
                          QStringLiteral("Estrutura da tabela '%1' ilegível em '%2'.").arg(table, access));
        QStringList cols;
        for (const Column& c : def->columns)
            cols << (quoteIdentifier(c.name) + QLatin1Char(' ') + declaredType(c.kind)).trimmed();
        exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), cols.join(QStringLiteral(", "))));

        QTemporaryFile saida(QDir::temp().filePath(QStringLiteral("vorn-export-XXXXXX.csv")));
        if (!saida.open())
            throw DbError(dberro::ImportacaoFalhou, QStringLiteral("Não foi possível criar um ficheiro temporário."));
        runTool(exportador(), {access}, access, saida.fileName(), table.toUtf8());

        QStringList header;
        QList<QString> kinds;
        QSqlQuery ins(db);
        int linha = 0;
        ExportCsvParser parser([&](const QStringList& row) {
            if (linha++ == 0) {
                header = row;
                QStringList names, marks;
                for (const QString& h : header) {
                    QString kind = QStringLiteral("OTHER");
                    for (const Column& c : def->columns)
                        if (c.name == h) kind = c.kind;
                    kinds << kind;
                    names << quoteIdentifier(h);
                    marks << QStringLiteral("?");
                }
                if (!ins.prepare(
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                    throw errorFrom(ins.lastError());
                return;
            }
            if (row.size() != header.size())
                throw DbError(
                    dberro::ImportacaoFalhou,
                    QStringLiteral("Linha %1 da tabela '%2' ilegível em '%3'.").arg(linha - 1).arg(table, access));
            for (int i = 0; i < row.size(); ++i) ins.bindValue(i, valueOf(row[i], kinds[i]));
            if (!ins.exec()) throw errorFrom(ins.lastError());
        });
        QStringDecoder utf8(QStringDecoder::Utf8);
        while (!saida.atEnd()) {
            const QByteArray bloco = saida.read(1 << 20);
            parser.feed(QString(utf8.decode(bloco)));
        }
        parser.feed(QString(utf8.decode(QByteArray()))); // flush
        parser.finish();
        ins.finish();
    }
    criaIndices(db);
    tx.commit();
}

} // namespace

void ExportCsvParser::endField()
{
    if (quoted_)
        row_ << (field_.isNull() ? QString(QStringLiteral("")) : field_);
    else
        row_ << (field_.isEmpty() ? QString() : field_);
    field_ = QString();
    quoted_ = false;
}

void ExportCsvParser::endRow()
{
    endField();
    onRow_(row_);
    row_.clear();
    started_ = false;
}

void ExportCsvParser::feed(QStringView chunk)
{
    for (const QChar c : chunk) {
        if (quoteSeen_) {
            quoteSeen_ = false;
            if (c == u'"') {
                field_.append(c);
                continue;
            }
            inQuotes_ = false; // that quote closed the field: fall through
        }
        if (pendingCR_) {
            pendingCR_ = false;
            if (c == u'\n') {
                endRow();
                continue;
            }
            field_.append(u'\r');
        }
        if (inQuotes_) {
            if (c == u'"')
                quoteSeen_ = true;
            else
                field_.append(c);
            continue;
        }
        started_ = true;
        if (c == u'"' && field_.isEmpty() && !quoted_) {
            quoted_ = inQuotes_ = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n') {
            endRow();
        } else if (c == u'\r') {
            pendingCR_ = true;
        } else {
            field_.append(c);
        }
    }
}

void ExportCsvParser::finish()
{
    if (quoteSeen_) {
        quoteSeen_ = false;
        inQuotes_ = false;
    }
    if (pendingCR_) {
        pendingCR_ = false;
        field_.append(u'\r');
    }
    if (started_ || inQuotes_ || !row_.isEmpty() || !field_.isEmpty()) endRow();
    inQuotes_ = false;
}

QList<QStringList> parseExportCsv(const QString& text)
{
    QList<QStringList> rows;
    ExportCsvParser p([&](const QStringList& r) { rows << r; });
    p.feed(text);
    p.finish();
    return rows;
}

QStringList accessTables(const QString& accessPath)
{
    const QString access = QFileInfo(accessPath).absoluteFilePath();
    const QString out =
        QString::fromUtf8(runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access}, access));
    QStringList tables;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) tables << QString(line).remove(QLatin1Char('\r'));
    }
    return tables;
}

QString accessWorkingFile(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString beside = besideTwin(accessPath);
    const QString cache = cacheTwin(accessPath);
    if (!access.exists()) {
        if (QFileInfo::exists(beside)) return QFileInfo(beside).canonicalFilePath();
        if (QFileInfo::exists(cache)) return QFileInfo(cache).canonicalFilePath();
        throw DbError(dberro::FicheiroNaoEncontrado,
                      QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(accessPath));
    }
    if (freshTwin(beside, access)) return QFileInfo(beside).canonicalFilePath();
    if (freshTwin(cache, access)) return QFileInfo(cache).canonicalFilePath();
    if (canWriteIn(access.absolutePath())) return beside;
    return cache;
}

QString importIfNeeded(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString twin = accessWorkingFile(accessPath);
    if (!access.exists() || freshTwin(twin, access)) return QFileInfo(twin).canonicalFilePath();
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
        importInto(QFileInfo(accessPath).absoluteFilePath(), db);
        db = QSqlDatabase();
        closeDatabase(temp);
    } catch (...) {
        cleanup();
        throw;
    }
    // rename() replaces the old twin in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(sqlitePath).constData()) != 0) {
        cleanup();
        throw DbError(dberro::ImportacaoFalhou, QStringLiteral("Não foi possível gravar '%1'.").arg(sqlitePath));
    }
}

} // namespace vorn::platform
