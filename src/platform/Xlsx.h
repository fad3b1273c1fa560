#pragma once
// A small workbook writer: rows of cells into one sheet of a new .xlsx.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vorn::platform {

struct XlsxErro {
    int numero = 0; // 0: no failure
    QString descricao;
};

// Writes `linhas` (row 1 first) into the sheet `folha` of a new workbook at
// `caminho`, replacing the file, readable by its owner only. A text that
// reads whole as a number in the program's "." form becomes a number cell
// (numeroDaCelula); every other text, "=..." included, a text cell that a
// spreadsheet reads back as it stands ("_x0041_" too), cut to the 32767
// characters a cell holds (once the workbook is written, one notice names
// the first cell cut and how many were). Empty texts leave the cell empty.
// The workbook is written inside a private folder beside `caminho` first.
// Returns the failure, numero 0 on success.
XlsxErro escreveXlsx(const QString& caminho, const QString& folha, const std::vector<QStringList>& linhas);

// The number of a cell whose text is one number in the program's own form:
// optional sign, digits, optional "." fraction and exponent, nothing around
// them, at most 15 significant digits ("012.5", "-3", "1E+15"). None for any
// other text ("12,5", " 7", "&H10", "=1+1", "1E400", a 16-digit code).
std::optional<double> numeroDaCelula(const QString& texto);

} // namespace vorn::platform
