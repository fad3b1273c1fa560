#include "platform/Xlsx.h"

#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace vorn::platform {

namespace {

// The numbers given to the operator: the writer's own error codes lie in a
// range of their own so that they do not mix with database numbers.
constexpr int XLSX_ERRO_BASE = 1000;

// Largest sheet that the workbook format takes.
constexpr std::size_t MAX_LINHAS = 1048576;
constexpr qsizetype MAX_COLUNAS = 16384;
constexpr qsizetype MAX_TEXTO = 32767;

XlsxErro erro(int codigo, const QString& detalhe) { return {XLSX_ERRO_BASE + codigo, detalhe}; }

bool hexa(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// A text as the workbook's cell holds it: a spreadsheet reads "_xHHHH_" as
// the character HHHH, so a "_xHHHH" of the text itself is written with its
// "_" escaped ("_x005F_"), whatever follows it (the writer's own escape of a
// control character after it would begin with "_"), and a NUL (which the
// writer, taking C strings, would end the cell at) as "_x0000_", as the
// writer escapes the other control characters; U+FFFE and U+FFFF, which
// XML has no place for and the writer would put in as they stand, as
// "_xFFFE_" and "_xFFFF_". The longest start of the text whose form fits a
// cell; `cortado` tells whether that is not the whole text.
QString textoCelula(const QString& texto, bool& cortado)
{
    cortado = false;
    QString r;
    for (qsizetype i = 0; i < texto.size();) {
        QString peca;
        qsizetype n = 1;
        if (texto[i] == u'\0') {
            peca = QStringLiteral("_x0000_");
        } else if (texto[i] == u'\uFFFE' || texto[i] == u'\uFFFF') {
            peca = texto[i] == u'\uFFFE' ? QStringLiteral("_xFFFE_") : QStringLiteral("_xFFFF_");
        } else if (texto[i] == u'_' && i + 5 < texto.size() && (texto[i + 1] == u'x' || texto[i + 1] == u'X')
                   && hexa(texto[i + 2]) && hexa(texto[i + 3]) && hexa(texto[i + 4]) && hexa(texto[i + 5])) {
            peca = QStringLiteral("_x005F_");
        } else {
            n = texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2 : 1;
            peca = texto.mid(i, n);
        }
        if (r.size() + peca.size() > MAX_TEXTO) {
            cortado = true;
            break;
        }
        r += peca;
        i += n;
    }
    return r;
}

// The cell's name as a spreadsheet shows it ("B3").
QString nomeCelula(lxw_row_t linha, lxw_col_t coluna)
{
    char nome[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(nome, linha, coluna);
    return QString::fromLatin1(nome);
}

// Told once a workbook is written, never for one that was not.
void avisaCortados(int cortados, const QString& primeiro)
{
    if (cortados == 0) return;
    messages().show(
        cortados == 1
            ? QStringLiteral("O texto da célula %1 passa os 32767 caracteres que uma célula do livro admite: foi "
                             "cortado.")
                  .arg(primeiro)
            : QStringLiteral("Os textos de %1 células passam os 32767 caracteres que uma célula do livro admite: "
                             "foram cortados (o primeiro na célula %2).")
                  .arg(cortados)
                  .arg(primeiro),
        MsgKind::Warning);
}

} // namespace

std::optional<double> numeroDaCelula(const QString& texto)
{
    if (texto.isEmpty() || texto.front() == u'&' || texto.front().isSpace() || texto.back().isSpace())
        return std::nullopt;
    const std::optional<double> v = wholeNumber(texto);
    if (!v) return std::nullopt;
    int significativos = 0, zeros = 0;
    bool comecou = false;
    for (const QChar c : texto) {
        if (c == u'E' || c == u'e') break;
        if (c < u'0' || c > u'9') continue; // sign and point
        if (c == u'0') {
            // Zeros count only between significant digits.
            if (comecou) ++zeros;
            continue;
        }
        comecou = true;
        significativos += zeros + 1;
        zeros = 0;
    }
    if (significativos > 15) return std::nullopt;
    return v;
}

XlsxErro escreveXlsx(const QString& caminho, const QString& folha, const std::vector<QStringList>& linhas)
{
    if (linhas.size() > MAX_LINHAS)
        return erro(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                    QStringLiteral("A lista tem mais linhas do que uma folha de cálculo admite (1048576)."));
    for (const QStringList& linha : linhas)
        if (linha.size() > MAX_COLUNAS)
            return erro(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE,
                        QStringLiteral("A lista tem mais colunas do que uma folha de cálculo admite (16384)."));

    const QFileInfo destino(caminho);
    if (destino.exists() && (destino.isDir() || !destino.isWritable()))
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível gravar o livro \"%1\" (só de leitura).").arg(caminho));
    // Written inside a private folder (mode 0700, a name no one can guess or
    // plant beforehand) beside the target and put in its place only when
    // complete, so that a failure leaves a workbook already there as it was.
    QTemporaryDir privada(destino.absoluteDir().filePath(QStringLiteral(".vorn-livro-XXXXXX")));
    if (!privada.isValid())
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível criar o livro \"%1\".").arg(caminho));
    const QString temporario = privada.filePath(QStringLiteral("livro.xlsx"));
    const QByteArray nome = QFile::encodeName(temporario);
    QByteArray pastaTemporaria = QFile::encodeName(privada.path());
    lxw_workbook_options opcoes{};
    opcoes.tmpdir = pastaTemporaria.data();
    lxw_workbook* livro = workbook_new_opt(nome.constData(), &opcoes);
    if (!livro)
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível criar o livro \"%1\".").arg(caminho));
    const auto desiste = [&](const XlsxErro& e) {
        workbook_close(livro);
        return e;
    };

    // The writer checks the format's own rules of a sheet's name, not the
    // control characters nor the code units that are no characters of XML
    // (a NUL would cut it, the others make the file unreadable).
    const bool controlo = std::any_of(folha.begin(), folha.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() >= 0xFFFE || c.isSurrogate();
    });
    const QByteArray nomeFolha = folha.toUtf8();
    lxw_worksheet* ws =
        controlo ? nullptr : workbook_add_worksheet(livro, nomeFolha.isEmpty() ? nullptr : nomeFolha.constData());
    if (!ws)
        return desiste(
            erro(LXW_ERROR_INVALID_SHEETNAME_CHARACTER, QStringLiteral("Nome de folha inválido: \"%1\".").arg(folha)));

    int cortados = 0;
    QString primeiroCortado;
    for (std::size_t r = 0; r < linhas.size(); ++r) {
        const QStringList& linha = linhas[r];
        for (qsizetype c = 0; c < linha.size(); ++c) {
            const QString& texto = linha[c];
            if (texto.isEmpty()) continue;
            const auto linhaCelula = static_cast<lxw_row_t>(r);
            const auto colunaCelula = static_cast<lxw_col_t>(c);
            lxw_error e;
            if (const std::optional<double> numero = numeroDaCelula(texto)) {
                e = worksheet_write_number(ws, linhaCelula, colunaCelula, *numero, nullptr);
            } else {
                // A cell holds at most 32767 characters: longer texts are cut.
                bool cortado = false;
                const QByteArray utf8 = textoCelula(texto, cortado).toUtf8();
                if (cortado && cortados++ == 0) primeiroCortado = nomeCelula(linhaCelula, colunaCelula);
                e = worksheet_write_string(ws, linhaCelula, colunaCelula, utf8.constData(), nullptr);
            }
            if (e != LXW_NO_ERROR) return desiste(erro(e, QString::fromUtf8(lxw_strerror(e))));
        }
    }

    const lxw_error e = workbook_close(livro);
    if (e != LXW_NO_ERROR)
        return erro(e, QStringLiteral("Não foi possível gravar o livro \"%1\" (%2).")
                           .arg(caminho, QString::fromUtf8(lxw_strerror(e))));
    // Readable by the operator only; rename() then replaces the old
    // workbook in one step (a link planted at the target is replaced, not
    // followed).
    if (::chmod(nome.constData(), S_IRUSR | S_IWUSR) != 0
        || std::rename(nome.constData(), QFile::encodeName(caminho).constData()) != 0)
        return erro(LXW_ERROR_CREATING_XLSX_FILE,
                    QStringLiteral("Não foi possível gravar o livro \"%1\".").arg(caminho));
    avisaCortados(cortados, primeiroCortado);
    return {};
}

} // namespace vorn::platform
