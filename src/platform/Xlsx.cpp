#include "platform/Xlsx.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <cstdio>

namespace vorn::platform {

namespace {

// The numbers given to the operator: the writer's own error codes lie in a
// range of their own so that they do not mix with database numbers.
constexpr int XLSX_ERRO_BASE = 1000;

// Largest sheet that the workbook format takes.
constexpr std::size_t MAX_LINHAS = 1048576;
constexpr qsizetype MAX_COLUNAS = 16384;
constexpr qsizetype MAX_TEXTO = 32767;

XlsxErro erro(int codigo, const QString& detalhe)
{
    return {XLSX_ERRO_BASE + codigo, detalhe};
}

} // namespace

XlsxErro escreveXlsx(const QString& caminho, const QString& folha,
                     const std::vector<QStringList>& linhas)
{
    if (linhas.size() > MAX_LINHAS)
        return erro(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                    QStringLiteral("A lista tem mais linhas do que uma folha de cálculo admite (1048576)."));
    for (const QStringList& linha : linhas)
        if (linha.size() > MAX_COLUNAS)
            return erro(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                        QStringLiteral("A lista tem mais colunas do que uma folha de cálculo admite (16384)."));

    // Written beside the target and put in its place only when complete, so
    // that a failure leaves a workbook already there as it was.
    const QFileInfo destino(caminho);
    if (destino.exists() && (destino.isDir() || !destino.isWritable()))
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível gravar o livro \"%1\" (só de leitura).").arg(caminho));
    const QString temporario =
        caminho + QStringLiteral(".gravar-%1").arg(QCoreApplication::applicationPid());
    const QByteArray nome = QFile::encodeName(temporario);
    lxw_workbook* livro = workbook_new(nome.constData());
    if (!livro)
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível criar o livro \"%1\".").arg(caminho));
    const auto desiste = [&](const XlsxErro& e) {
        workbook_close(livro);
        QFile::remove(temporario);
        return e;
    };

    const QByteArray nomeFolha = folha.toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(livro, nomeFolha.isEmpty() ? nullptr : nomeFolha.constData());
    if (!ws)
        return desiste(erro(LXW_ERROR_INVALID_SHEETNAME_CHARACTER,
                            QStringLiteral("Nome de folha inválido: \"%1\".").arg(folha)));

    for (std::size_t r = 0; r < linhas.size(); ++r) {
        const QStringList& linha = linhas[r];
        for (qsizetype c = 0; c < linha.size(); ++c) {
            const QString& texto = linha[c];
            if (texto.isEmpty()) continue;
            // A cell holds at most 32767 characters: longer texts are cut.
            const QByteArray utf8 = texto.left(MAX_TEXTO).toUtf8();
            const lxw_error e = worksheet_write_string(ws, static_cast<lxw_row_t>(r),
                                                       static_cast<lxw_col_t>(c), utf8.constData(), nullptr);
            if (e != LXW_NO_ERROR)
                return desiste(erro(e, QString::fromUtf8(lxw_strerror(e))));
        }
    }

    const lxw_error e = workbook_close(livro);
    if (e != LXW_NO_ERROR) {
        QFile::remove(temporario);
        return erro(e, QStringLiteral("Não foi possível gravar o livro \"%1\" (%2).")
                           .arg(caminho, QString::fromUtf8(lxw_strerror(e))));
    }
    // rename() replaces the old workbook in one step.
    if (std::rename(nome.constData(), QFile::encodeName(caminho).constData()) != 0) {
        QFile::remove(temporario);
        return erro(LXW_ERROR_CREATING_XLSX_FILE, QStringLiteral("Não foi possível gravar o livro \"%1\".").arg(caminho));
    }
    return {};
}

} // namespace vorn::platform
