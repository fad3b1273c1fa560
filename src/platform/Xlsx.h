#pragma once
// A small workbook writer: rows of text cells into one sheet of a new .xlsx.
#include <QString>
#include <QStringList>
#include <vector>

namespace vorn::platform {

struct XlsxErro {
    int numero = 0;      // 0: no failure
    QString descricao;
};

// Writes `linhas` (row 1 first, each cell as text) into the sheet `folha` of a
// new workbook at `caminho`, replacing the file. Empty texts leave the cell
// empty. Returns the failure, numero 0 on success.
XlsxErro escreveXlsx(const QString& caminho, const QString& folha,
                     const std::vector<QStringList>& linhas);

} // namespace vorn::platform
