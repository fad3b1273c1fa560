#pragma once
// "VORNgest.txt": the district and council of the last toponymy search.
#include <QString>

namespace vorn::place {

inline const QString FICHEIRO_ULTIMA_PESQUISA = QStringLiteral("VORNgest.txt");

// Writes the four lines (district-command name and code, district, council),
// each ending CR LF, in UTF-8. The file is replaced whole only once written,
// so a failed write keeps the earlier search, and is not flushed to the disk
// (the operator does not wait for it). Failures are silent: false.
bool gravaUltimaPesquisa(const QString& pasta, const QString& distrito, const QString& concelho, const QString& nome,
                         const QString& codigo);

struct UltimaPesquisa {
    bool existe = false; // false: no file, nothing is restored
    QString distrito;    // line 3, empty when missing
    QString concelho;    // line 4, empty when missing
};

// Reads the file back. Lines may end CR LF or LF; missing lines read empty;
// a file that is not valid UTF-8 is read as Windows-1252 (older files).
UltimaPesquisa lerUltimaPesquisa(const QString& pasta);

} // namespace vorn::place
