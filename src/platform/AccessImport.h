#pragma once
// Import of an Access (Jet) file into its SQLite twin with mdbtools: the
// tables are listed and described by mdb-tables and mdb-schema and each is
// exported by vorn-exporta-mdb (a process of its own, built on mdbtools'
// library), which takes the table's name on its standard input, so that no
// name is ever read as an option.
// The twin lies beside the Access file (same name, ".sqlite"); where that
// folder cannot be written, in the per-user cache folder. It is reused while
// it was written after the Access file last changed (its modification or its
// change time, which a file renamed over it also moves). An Access file that
// changes during its import (device, inode, size or times) is imported again
// from the start, three times at most. The import runs in one transaction
// into a temporary file that replaces the twin only when complete, so a
// failed import leaves the twin as it was. An import is whole or it fails: any error
// output of a step, a step that fails or passes one of its bounds, a file
// without tables, a table that gives fewer rows than its definition holds and
// a long value that cannot be read whole all fail it. Text columns are
// declared COLLATE NOCASE; binary columns are copied byte for byte; dates
// become "yyyy-MM-dd HH:mm:ss" text.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <functional>

namespace vorn::platform {

// The bounds of each mdbtools step of an import: its data memory and its time
// grow with the Access file's size; the error output kept is fixed (a step
// that writes more has failed and is stopped).
struct LimitesImportacao {
    qint64 memoriaBase = qint64(512) << 20; // bytes
    qint64 memoriaPorByte = 4;              // more, per byte of the file
    qint64 tempoBaseMs = 60'000;
    qint64 tempoMsPorMiB = 1'000; // more, per MiB of the file
    qint64 errosGuardados = 64 << 10;
};
LimitesImportacao limitesImportacao();
void setLimitesImportacao(const LimitesImportacao& limites);

// What a window does while an Access file is imported on its thread:
// `aImportar` at the start and at least every tenth of a second while a step
// runs (to tell the operator and keep the window painted), `terminou` at the
// end, whole or failed. Called only on the thread that set it; empty
// functions to stop.
struct AvisoImportacao {
    std::function<void(const QString& access)> aImportar;
    std::function<void()> terminou;
};
void setAvisoImportacao(AvisoImportacao aviso);

// The SQLite file that stands for the Access file at `accessPath` (absolute),
// whether or not it exists yet. Throws DbError 3024 when neither the Access
// file nor a twin exists.
QString accessWorkingFile(const QString& accessPath);

// Imports when the twin is missing or older than the Access file's last
// change; gives the twin's path. Throws DbError (3024 no file, 3343 a file mdbtools cannot
// read, 3170 a failed import).
QString importIfNeeded(const QString& accessPath);

// Imports unconditionally into `sqlitePath` (replaced only on success).
void importAccess(const QString& accessPath, const QString& sqlitePath);

// Tables of an Access file as mdbtools lists them (system tables excluded).
QStringList accessTables(const QString& accessPath);

// Reads the export's CSV, as mdb-export writes it (quoted text with doubled
// quotes, raw line breaks inside quotes), piece by piece and hands over each
// row of fields; a Null field (empty and unquoted) is a null QString, an
// empty quoted text an empty non-null one.
class ExportCsvParser {
public:
    explicit ExportCsvParser(std::function<void(const QStringList&)> onRow) : onRow_(std::move(onRow)) {}
    void feed(QStringView chunk);
    void finish();

private:
    void endField();
    void endRow();
    std::function<void(const QStringList&)> onRow_;
    QStringList row_;
    QString field_;
    bool quoted_ = false; // the current field began with a quote
    bool inQuotes_ = false;
    bool quoteSeen_ = false; // a quote inside quotes, waiting for the next char
    bool pendingCR_ = false; // a CR outside quotes, waiting for LF
    bool started_ = false;   // something of the current row was read
};

// The whole text at once.
QList<QStringList> parseExportCsv(const QString& text);

} // namespace vorn::platform
