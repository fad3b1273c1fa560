// The occurrence rows a district's server sends (numbers, natures,
// councils, places and the WGS84 position texts, of any type), as the
// refresh lists them and the map draws them. A row is listed either with a
// position that the conversions take back to where the server put it, or
// without one and named in the notice (a plain text of a place on the
// mainland always has its position, one plainly wrong, with a sign, naming
// another hemisphere in any form, with a piece that does not begin with its
// number or with minutes beyond 60, never); whole
// numbers keep every digit; the map of any list is well-formed XML and holds
// exactly the rows with a position, each text read back as the server sent
// it.
#include "Apoio.h"
#include "geo/Coordenadas.h"
#include "maps/DocumentoKml.h"
#include "navigation/Ocorrencias.h"
#include "platform/NumText.h"
#include "resources/ListaRecursos.h"

#include <QDir>
#include <QMetaType>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>

using namespace vorn;
using namespace vorn::fuzz;
using namespace vorn::navegacao;

namespace {

// A value of a server's column and the type of its column. The input is a
// table: a row a line, its six fields (number, nature, council, place,
// latitude, longitude) apart by tabs. A field is a text, or by its start
// "~N" Null, "~I" a whole number, "~D" a double, "~R" a decimal column read
// as text (the rest of the field is the value).
struct Valor {
    QVariant v;
    QMetaType tipo;
};

Valor valor(const QString& campo)
{
    const QString resto = campo.mid(2);
    if (campo.startsWith(QLatin1String("~N"))) return {QVariant(), QMetaType::fromType<QString>()};
    if (campo.startsWith(QLatin1String("~I"))) return {QVariant(resto.toLongLong()), QMetaType::fromType<qint64>()};
    if (campo.startsWith(QLatin1String("~D"))) return {QVariant(resto.toDouble()), QMetaType::fromType<double>()};
    if (campo.startsWith(QLatin1String("~R"))) return {QVariant(resto), QMetaType::fromType<double>()};
    return {QVariant(campo), QMetaType::fromType<QString>()};
}

// The degrees, minutes and seconds of a server text read on its own, as the
// coordinate entry reads them: its own hemisphere in any form ("N", "(N)",
// "N:", "Norte", "Oeste", ...) or none before the degrees, then the pieces
// up to "º", the first "'" and "''", or, when that first "'" is the
// seconds', the minutes up to a "′", "’" or "´"; each piece begins with its
// number after blanks and is read by its leading number, a comma in it as a
// decimal point. None when a mark is missing or out of order, or a piece
// does not begin with a number or has a comma and is then not one number.
std::optional<std::array<double, 3>> gms(const QString& t, QChar letra)
{
    const auto forma = [](const char* palavras) {
        const QString b = QStringLiteral("[ \\t\\n]*"), w = QStringLiteral("(?:%1)(?![A-Z])").arg(palavras);
        return QRegularExpression(QStringLiteral("^%1(?:\\(%1%2%1\\)|\\[%1%2%1\\]|%2)%1[.:]?").arg(b, w));
    };
    static const QRegularExpression norte = forma("NORTE|NORTH|N"), oeste = forma("OESTE|WEST|W|O");
    QString u = t.toUpper();
    u.remove(0, (letra == u'N' ? norte : oeste).match(u).capturedLength());
    const qsizetype g = u.indexOf(GRAU), s = u.indexOf(QStringLiteral("''"));
    qsizetype m = u.indexOf(QLatin1Char('\''));
    if (g < 0 || s < 0 || m < g) return std::nullopt;
    if (m == s)
        for (qsizetype i = g + 1; i < s; ++i)
            if (u[i] == QChar(0x2032) || u[i] == QChar(0x2019) || u[i] == QChar(0x00B4)) {
                m = i;
                break;
            }
    std::array<double, 3> r{};
    const std::pair<qsizetype, qsizetype> pecas[] = {{0, g}, {g + 1, m}, {m + 1, s}};
    for (int i = 0; i < 3; ++i) {
        const auto [inicio, fim] = pecas[i];
        QString peca = u.mid(inicio, std::max<qsizetype>(fim - inicio, 0));
        if (peca.contains(QLatin1Char(','))) {
            peca.replace(QLatin1Char(','), QLatin1Char('.'));
            if (!wholeNumber(peca)) return std::nullopt;
        }
        if (!startsWithNumber(peca)) return std::nullopt;
        r[std::size_t(i)] = leadingNumber(peca);
    }
    return r;
}

// Whether a text names a hemisphere other than its own (N for a latitude,
// W for a longitude): a word of its letters (an "E" between a number and
// its exponent's digits is none) that is a hemisphere's name in Portuguese
// or English, or two or three of their letters, and not one of its own.
bool nomeiaOutro(const QString& t, QChar letra)
{
    static const QRegularExpression palavra(QStringLiteral("(?:(?!\u00BA)\\p{L})+"));
    static const QRegularExpression direccao(QStringLiteral("^[NSEWOL]{1,3}$"));
    static const QRegularExpression expoente(QStringLiteral("^[0-9.]E[+-]?[0-9]"));
    const QStringList nomes = {QStringLiteral("NORTE"), QStringLiteral("NORTH"), QStringLiteral("SUL"),
                               QStringLiteral("SOUTH"), QStringLiteral("ESTE"),  QStringLiteral("LESTE"),
                               QStringLiteral("EAST"),  QStringLiteral("OESTE"), QStringLiteral("WEST")};
    const QStringList proprios =
        letra == u'N'
            ? QStringList{QStringLiteral("N"), QStringLiteral("NORTE"), QStringLiteral("NORTH")}
            : QStringList{QStringLiteral("W"), QStringLiteral("O"), QStringLiteral("OESTE"), QStringLiteral("WEST")};
    const QString u = t.trimmed().toUpper();
    for (auto it = palavra.globalMatch(u); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString p = m.captured();
        if (p == QLatin1String("E") && expoente.match(u.mid(m.capturedStart() - 1, 4)).hasMatch()) continue;
        if (!proprios.contains(p) && (nomes.contains(p) || direccao.match(p).hasMatch())) return true;
    }
    return false;
}

std::optional<double> angulo(const QString& t, QChar letra)
{
    const auto a = gms(t, letra);
    if (!a) return std::nullopt;
    return (*a)[0] + (*a)[1] / 60 + (*a)[2] / 3600;
}

// A text written plainly: its own letter or none first, then only the
// digits 0 to 9, ".", ",", the marks and blanks, tabs and line feeds.
bool simples(const QString& t, QChar letra)
{
    const auto forma = [](QChar l) {
        return QRegularExpression(QStringLiteral("^[ \\t\\n]*(?:%1)?[0-9.,' \\t\\n%2]*$").arg(l, GRAU),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression n = forma(u'N'), w = forma(u'W');
    return (letra == u'N' ? n : w).match(t).hasMatch();
}

// Whole numbers read as text keep every digit: the digits without their
// leading zeros and without a fraction of zeros.
std::optional<QString> inteiroEsperado(const Valor& v)
{
    if (v.tipo.id() != QMetaType::Double || v.v.typeId() != QMetaType::QString) return std::nullopt;
    static const QRegularExpression r(QStringLiteral("^\\s*([+-]?)(\\d+)(?:\\.0*)?\\s*$"));
    const QRegularExpressionMatch m = r.match(v.v.toString());
    if (!m.hasMatch()) return std::nullopt;
    QString digitos = m.captured(2);
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0'))) digitos.remove(0, 1);
    return (m.captured(1) == QLatin1String("-") && digitos != QLatin1String("0") ? QStringLiteral("-") : QString())
           + digitos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    ambiente.limpa();
    const QStringList tabela = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (tabela.size() > 40) return -1;

    LeituraOcorrencias leitura;
    for (const QString& linha : tabela) {
        QStringList campos = linha.split(QLatin1Char('\t'));
        while (campos.size() < 6) campos << QStringLiteral("~N");
        Valor colunas[6];
        for (int k = 0; k < 6; ++k) colunas[k] = valor(campos[k]);
        const QVariant lat = colunas[4].v, lon = colunas[5].v;
        Ocorrencia o;
        o.numero = textoDoServidor(colunas[0].v, colunas[0].tipo);
        o.tipo = textoDoServidor(colunas[1].v, colunas[1].tipo);
        o.concelho = textoDoServidor(colunas[2].v, colunas[2].tipo);
        o.local = textoDoServidor(colunas[3].v, colunas[3].tipo);
        for (int k = 0; k < 4; ++k)
            if (const auto e = inteiroEsperado(colunas[k]))
                exige((k == 0   ? o.numero
                       : k == 1 ? o.tipo
                       : k == 2 ? o.concelho
                                : o.local)
                          == *e,
                      "um número inteiro mostra todos os seus algarismos", colunas[k].v.toString());
        if (const auto p = posicaoOcorrencia(lat, lon)) {
            o.x = p->first;
            o.y = p->second;
            const QString d2 = lat.toString() + QLatin1Char(' ') + lon.toString();
            exige(std::isfinite(*o.x) && std::isfinite(*o.y) && *o.x == std::trunc(*o.x) && *o.y == std::trunc(*o.y),
                  "uma posição em metros inteiros", d2);
            double lonW = 0, la = 0;
            exige(Coordenadas::GaussMilitarParaWGS84(*o.x, *o.y, lonW, la), "uma posição com lugar em WGS84", d2);
            const auto latLida = angulo(lat.toString(), u'N'), lonLida = angulo(lon.toString(), u'W');
            exige(latLida && lonLida, "só se lê uma posição que a entrada de coordenadas lê", d2);
            const auto partes = [](const QString& t, QChar letra, double graus) {
                const auto a = gms(t, letra);
                return a && (*a)[0] < graus && (*a)[1] <= 60 && (*a)[2] <= 60;
            };
            exige(partes(lat.toString(), u'N', 90) && partes(lon.toString(), u'W', 180),
                  "graus no seu intervalo, minutos e segundos até 60", d2);
            const QString ambos = lat.toString() + lon.toString();
            exige(!ambos.contains(QLatin1Char('-')) && !ambos.contains(QLatin1Char('+')), "nenhum sinal", d2);
            exige(!nomeiaOutro(lat.toString(), u'N') && !nomeiaOutro(lon.toString(), u'W'),
                  "nenhum outro hemisfério, em forma nenhuma", d2);
            // Back where the server put it, within the metres cut.
            const double metrosLat = (la - *latLida) * 111320,
                         metrosLon = (lonW - *lonLida) * 111320 * std::cos(*latLida * PI / 180);
            exige(std::hypot(metrosLat, metrosLon) < 5, "a posição volta ao ponto do servidor",
                  d2 + QStringLiteral(" -> %1 %2").arg(la, 0, 'g', 12).arg(lonW, 0, 'g', 12));
        }
        // A plain text of a place on the mainland is read.
        if (!lat.isNull() && !lon.isNull() && simples(lat.toString(), u'N') && simples(lon.toString(), u'W')) {
            const auto la = gms(lat.toString(), u'N'), lo = gms(lon.toString(), u'W');
            if (la && lo && (*la)[1] <= 60 && (*la)[2] <= 60 && (*lo)[1] <= 60 && (*lo)[2] <= 60) {
                const double graus = (*la)[0] + (*la)[1] / 60 + (*la)[2] / 3600,
                             oeste = (*lo)[0] + (*lo)[1] / 60 + (*lo)[2] / 3600;
                if (graus > 37 && graus < 42 && oeste > 6.3 && oeste < 9.4)
                    exige(o.x.has_value(), "uma posição do continente escrita a direito é lida",
                          lat.toString() + QLatin1Char(' ') + lon.toString());
            }
        }
        leitura.ocorrencias.push_back(o);
    }

    // The list: every row, with its position or without one and named.
    const recursos::Lista lista = listaOcorrencias(leitura.ocorrencias);
    exige(lista.linhas.size() == leitura.ocorrencias.size(), "uma linha por ocorrência");
    QStringList semPosicao;
    int comPosicao = 0;
    for (std::size_t i = 0; i < lista.linhas.size(); ++i) {
        const Ocorrencia& o = leitura.ocorrencias[i];
        const recursos::Linha& l = lista.linhas[i];
        exige(l.texto == o.numero && l.subitens.size() == 5 && l.subitens[0] == o.tipo && l.subitens[1] == o.concelho
                  && l.subitens[2] == o.local,
              "a linha mostra os textos do servidor");
        for (const QString& s : l.subitens)
            exige(s != QLatin1String("NaN") || o.tipo == s || o.concelho == s || o.local == s, "nenhum NaN");
        if (o.x) {
            ++comPosicao;
            exige(wholeNumber(l.subitens[3]) == o.x && wholeNumber(l.subitens[4]) == o.y, "x e y lêem-se de volta",
                  l.subitens[3] + QLatin1Char(' ') + l.subitens[4]);
        } else {
            exige(l.subitens[3].isEmpty() && l.subitens[4].isEmpty(), "sem posição, x e y vazios");
            semPosicao << nomeOcorrencia(o.numero, o.concelho, o.local);
        }
    }
    const QString aviso = mensagemLeitura(leitura, QStringLiteral("07"));
    exige(semPosicao.isEmpty() == aviso.isEmpty(), "um aviso quando há linhas sem posição", aviso);
    for (qsizetype i = 0; i < semPosicao.size() && i < 10; ++i)
        exige(aviso.contains(semPosicao[i]), "cada linha sem posição é nomeada",
              aviso + QLatin1Char('\n') + semPosicao[i]);
    if (semPosicao.size() > 10)
        exige(aviso.endsWith(QStringLiteral(" e mais %1.").arg(semPosicao.size() - 10)), "as outras são contadas",
              aviso);

    // The map: well-formed, one placemark per row with a position, in order,
    // its texts as the server sent them.
    const QString caminho = QDir(ambiente.pasta()).filePath(QStringLiteral("temp.kml"));
    QFile::remove(caminho);
    exige(mostraOcorrenciasKml(lista.linhas), "o mapa é escrito");
    for (const auto& m : ambiente.mensagens().entries)
        exige(m.text.startsWith(QStringLiteral("Ocorrências sem posição que se possa pôr no mapa")),
              "só as linhas sem posição são avisadas", m.text);
    exige(ambiente.mensagens().entries.empty() == (comPosicao == int(lista.linhas.size())),
          "o mapa avisa as linhas que deixa de fora");
    const QByteArray kml = leFicheiro(caminho);
    const LeituraXml x = leXml(kml);
    exige(x.bemFormado, "o mapa é XML bem formado", x.erro + QLatin1Char('\n') + QString::fromUtf8(kml));
    const auto nomes = x.todos(QStringLiteral("name"));
    const auto descricoes = x.todos(QStringLiteral("description"));
    const auto pontos = x.todos(QStringLiteral("coordinates"));
    exige(int(x.todos(QStringLiteral("Placemark")).size()) == comPosicao && int(nomes.size()) == comPosicao
              && int(descricoes.size()) == comPosicao && int(pontos.size()) == comPosicao,
          "uma marca por linha com posição", QString::fromUtf8(kml));
    int k = 0;
    for (const Ocorrencia& o : leitura.ocorrencias) {
        if (!o.x) continue;
        const QString d2 = QString::fromUtf8(kml);
        exige(nomes[k]->texto == semProibidosXml(o.concelho), "o nome é o concelho, tal como veio", d2);
        const QString descricao = QStringLiteral("Nº:") + semProibidosXml(o.numero) + QStringLiteral(" Tipo:")
                                  + semProibidosXml(o.tipo) + QStringLiteral(" Concelho:") + semProibidosXml(o.concelho)
                                  + QStringLiteral(" Local:") + semProibidosXml(o.local);
        exige(descricoes[k]->texto.trimmed() == descricao.trimmed(), "a descrição lê-se de volta",
              descricoes[k]->texto + QLatin1Char('\n') + descricao);
        exige(pontos[k]->texto.trimmed() == maps::coordenadaKml(*o.x, *o.y), "o ponto é o da linha", d2);
        ++k;
    }
    return 0;
}
