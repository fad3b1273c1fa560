// Route, airstrip, water-point, scooping, aircraft, aircraft-model and
// lookout-post rows of any type and value (Null, whole numbers beyond 32
// bits, infinities, texts, bytes), as other programs may store them, through
// every list and layer that reads them (the lookout posts' list and their
// look-up by code, the place panel's nearest aerial-means centre too): nothing throws, no list shows an
// infinite or not-a-number text, every map is well-formed XML, and every
// row left without a place (no usable position, a damaged order number) is
// named to the operator.
//
// The input is a table: a row a line, its table by its first letter (r
// rotas, p pistas_geral, a pagua, s scooping, e aereos, m aercaracteristicas,
// v postos_vigia) and its values apart by tabs, in the table's column order.
// A value is a text, or by its start "~N" Null, "~I" a whole number, "~D" a
// double, "~+" or "~-" an infinity, "~B" bytes. The first line holds the
// origin's x and y, the flags (P airstrips, H helipads, C CMAs only, M
// nautical miles, D by distance, A planes, E helicopters) and a call-sign.
#include "Apoio.h"
#include "geo/PostosVigia.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "navigation/ListaRota.h"
#include "navigation/MapaRota.h"
#include "navigation/Rota.h"
#include "place/Localizacao.h"
#include "platform/Database.h"
#include "platform/NumText.h"
#include "platform/Schema.h"
#include "resources/Administracao.h"
#include "resources/Aereos.h"
#include "resources/Camadas.h"
#include "resources/ListaRecursos.h"
#include "resources/Pistas.h"
#include "resources/PontosAgua.h"

#include <QDir>

#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::fuzz;

namespace {

struct Tabela {
    char letra;
    const char* nome;
    QStringList colunas;
    int x = -1, y = -1, nome_ = -1, chave = -1; // columns of the position, the name and the key
};

const std::vector<Tabela>& tabelas()
{
    static const std::vector<Tabela> t = {
        {'r', "rotas", {"ordem", "Nome", "Tipo", "Lat", "Lon", "x", "y"}, 5, 6, 1, -1},
        {'p',
         "pistas_geral",
         {"\"codigo pista\"", "nome", "\"tipo de pista\"", "cma", "x", "y", "lat", "lon"},
         4,
         5,
         1,
         0},
        {'a', "pagua", {"id", "nome", "x", "y", "lat", "lon", "AcessoHelis"}, 2, 3, 1, 0},
        {'s', "pscoop", {"ID", "nome", "x", "y", "lat", "lon", "notas"}, 2, 3, 1, 0},
        {'e', "aereos", {"codigo", "indicativo", "modelo", "tipo"}},
        {'m', "aercaracteristicas", {"modelo", "vtrabalho"}},
        {'v', "postos_vigia", {"indicativo", "designacao", "xx", "yy"}, 2, 3, 0, 1},
    };
    return t;
}

// No text of the input holds these, so a list that shows one made it.
QString semNaoFinitos(QString t)
{
    return t.replace(QStringLiteral("Inf"), QStringLiteral("In f"), Qt::CaseInsensitive)
        .replace(QStringLiteral("NaN"), QStringLiteral("Na N"), Qt::CaseInsensitive);
}

QVariant valor(const QString& campo)
{
    const QString resto = campo.mid(2);
    if (campo.startsWith(QLatin1String("~N"))) return QVariant();
    if (campo.startsWith(QLatin1String("~I"))) return QVariant(resto.toLongLong());
    if (campo.startsWith(QLatin1String("~D"))) {
        const double d = resto.toDouble();
        return std::isnan(d) ? QVariant() : QVariant(d);
    }
    if (campo.startsWith(QLatin1String("~+"))) return QVariant(std::numeric_limits<double>::infinity());
    if (campo.startsWith(QLatin1String("~-"))) return QVariant(-std::numeric_limits<double>::infinity());
    if (campo.startsWith(QLatin1String("~B"))) return QVariant(resto.toUtf8());
    return QVariant(semNaoFinitos(campo));
}

// What the database keeps: its stored value back, as the program reads it.
struct Linha {
    const Tabela* tabela;
    QVariantList valores;
};

std::optional<double> numeroUsavel(const QVariant& v)
{
    // As the distance expression takes it: a number within a million km.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > 1e12) return std::nullopt;
    return d;
}

class Bases {
public:
    static Bases& uma()
    {
        static Bases b;
        return b;
    }
    QSqlDatabase topo, local;

private:
    Bases()
    {
        const QDir d(Ambiente::um().pasta());
        topo = platform::createDatabase(d.filePath(QStringLiteral("topo-recursos.sqlite")));
        platform::criaTabelasToponimia(topo);
        local = platform::createDatabase(d.filePath(QStringLiteral("local-recursos.sqlite")));
        platform::criaTabelasLocais(local);
    }
};

class RotaLida : public recursos::EstadoRota {
public:
    int pontos = 0;
    std::optional<navegacao::IdPonto> escolhido;
    int numeroPontos() override { return pontos; }
    std::optional<navegacao::IdPonto> seleccionado() override { return escolhido; }
    void rotaMudou() override {}
};

// A column of text affinity keeps an infinity stored into it as the text
// "Inf": a text then, shown as it stands.
bool infComoTexto = false;

void semTextoNaoFinito(const recursos::Lista& l, const char* lista)
{
    if (infComoTexto) return;
    for (const recursos::Linha& linha : l.linhas) {
        QStringList celulas = linha.subitens;
        celulas << linha.texto << linha.dica;
        for (const QString& c : celulas)
            exige(!c.contains(QLatin1String("Inf")) && !c.contains(QLatin1String("NaN")),
                  "nenhuma lista mostra um número não finito",
                  QString::fromLatin1(lista) + QStringLiteral(": ") + c + QStringLiteral("\n") + celulas.join(u'|'));
    }
}

QString avisos() { return Ambiente::um().mensagens().texts().join(QLatin1Char('\n')); }

void nomeada(const QString& nome, const char* porque)
{
    if (nome.trimmed().isEmpty()) return;
    // A notice names its first ten rows and counts the others ("e mais 3").
    exige(avisos().contains(nome) || avisos().contains(QLatin1String(" e mais ")), porque,
          nome + QStringLiteral("\n--\n") + avisos());
}

void mapaBemFormado()
{
    const QString caminho = QDir(Ambiente::um().pasta()).filePath(QStringLiteral("temp.kml"));
    const QByteArray kml = leFicheiro(caminho);
    const LeituraXml x = leXml(kml);
    exige(x.bemFormado, "o mapa é XML bem formado", x.erro + QLatin1Char('\n') + QString::fromUtf8(kml));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    ambiente.limpa();
    Bases& bd = Bases::uma();
    infComoTexto = false;
    const QStringList texto =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    if (texto.size() > 30) return -1;
    const QStringList controlo = texto[0].split(QLatin1Char('\t'));
    const double x = controlo.value(0).toDouble(), y = controlo.value(1).toDouble();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7) return -1;
    const QString flags = controlo.value(2);
    const QString indicativo = semNaoFinitos(controlo.value(3));

    // The rows, in each table after its earlier rows are gone.
    for (const Tabela& t : tabelas())
        platform::exec(t.letra == 'r' ? bd.local : bd.topo, QStringLiteral("DELETE FROM ") + QLatin1String(t.nome));
    std::vector<Linha> linhas;
    for (const QString& l : texto.mid(1)) {
        if (l.isEmpty()) continue;
        const auto t = std::find_if(tabelas().begin(), tabelas().end(),
                                    [&](const Tabela& t) { return QChar(QLatin1Char(t.letra)) == l[0]; });
        if (t == tabelas().end()) continue;
        const QStringList campos = l.mid(1).split(QLatin1Char('\t'));
        Linha linha{&*t, {}};
        QStringList marcas;
        for (qsizetype i = 0; i < t->colunas.size(); ++i) {
            linha.valores << valor(campos.value(i, QStringLiteral("~N")));
            marcas << QStringLiteral("?");
        }
        platform::exec(
            t->letra == 'r' ? bd.local : bd.topo,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(QLatin1String(t->nome), t->colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            linha.valores);
        // The value as stored (a column's type may have changed it).
        QSqlQuery q = platform::query(t->letra == 'r' ? bd.local : bd.topo,
                                      QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1")
                                          .arg(t->colunas.join(QLatin1Char(',')), QLatin1String(t->nome)));
        exige(q.next(), "a linha foi gravada");
        for (qsizetype i = 0; i < t->colunas.size(); ++i) {
            linha.valores[i] = q.value(int(i));
            if (linha.valores[i].typeId() == QMetaType::QString
                && (linha.valores[i].toString().contains(QLatin1String("Inf"))
                    || linha.valores[i].toString().contains(QLatin1String("NaN"))))
                infComoTexto = true;
        }
        linhas.push_back(linha);
    }
    const recursos::AbreBase topo = [&] { return bd.topo; }, local = [&] { return bd.local; };

    // The route: read, its list and its map.
    const navegacao::LeituraRota lida = navegacao::Rota(bd.local).le();
    const recursos::Lista listaRota =
        navegacao::actualizaRota({local, topo}, false, indicativo, 0, 0, {}, {}, {}, {}, QVariant());
    semTextoNaoFinito(listaRota, "rota");
    for (const navegacao::PontoDanificado& p : lida.danificados) nomeada(p.nome, "um ponto de ordem danificada");
    for (const navegacao::PontoRota& p : lida.pontos)
        if (!p.temPosicao())
            nomeada(p.nome.isEmpty() ? QStringLiteral("ponto %1").arg(p.ordem) : p.nome, "um ponto sem posição");
    ambiente.limpa();

    RotaLida rota;
    rota.pontos = int(lida.pontos.size());
    if (!lida.pontos.empty()) rota.escolhido = lida.pontos.front().id();
    const bool pistas = flags.contains(u'P'), helipistas = flags.contains(u'H'), soCma = flags.contains(u'C');

    // The lists: every row without a usable position named.
    const auto semPosicao = [&](char letra, const std::function<bool(const Linha&)>& conta) {
        for (const Linha& l : linhas) {
            if (l.tabela->letra != letra || !conta(l)) continue;
            if (numeroUsavel(l.valores[l.tabela->x]) && numeroUsavel(l.valores[l.tabela->y])) continue;
            nomeada(recursos::nomeOuChave(l.valores[l.tabela->nome_], l.valores[l.tabela->chave]),
                    "uma linha sem posição é nomeada");
        }
    };
    const auto todas = [](const Linha&) { return true; };
    // Rows that show a number that is not finite are named.
    const auto naoFinitos = [&](char letra, std::initializer_list<int> colunas,
                                const std::function<bool(const Linha&)>& conta) {
        for (const Linha& l : linhas) {
            if (l.tabela->letra != letra || !conta(l)) continue;
            bool algum = false;
            for (int c : colunas) algum = algum || recursos::naoFinito(l.valores[c]);
            if (algum)
                nomeada(recursos::nomeOuChave(l.valores[l.tabela->nome_], l.valores[l.tabela->chave]),
                        "uma linha com um número não finito é nomeada");
        }
    };
    const auto noMapa = [](const Linha& l) {
        const auto px = recursos::numeroFinito(l.valores[l.tabela->x]),
                   py = recursos::numeroFinito(l.valores[l.tabela->y]);
        return px && py && maps::coordenadaKml(*px, *py);
    };
    const auto comAcesso = [](const Linha& l) {
        return l.valores[6].typeId() == QMetaType::QString
               && l.valores[6].toString().compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0;
    };
    bool distancias = flags.contains(u'D');
    semTextoNaoFinito(recursos::listaPistas(topo, local, rota, pistas, helipistas, distancias, soCma), "pistas");
    ambiente.limpa();
    semTextoNaoFinito(recursos::listaPistasProximas(topo, x, y, pistas, helipistas, soCma, flags.contains(u'M')),
                      "pistas próximas");
    if (pistas && helipistas && !soCma) semPosicao('p', todas);
    ambiente.limpa();
    semTextoNaoFinito(recursos::listaPScoopProximos(topo, x, y), "scooping");
    semPosicao('s', todas);
    naoFinitos('s', {0, 1, 4, 5, 6}, todas);
    ambiente.limpa();
    semTextoNaoFinito(recursos::listaPaguaHelis(topo, x, y), "pontos de água");
    semPosicao('a', comAcesso);
    naoFinitos('a', {1, 4, 5}, comAcesso);
    ambiente.limpa();
    semTextoNaoFinito(recursos::listaAereos(topo, flags.contains(u'A'), flags.contains(u'E')), "aeronaves");
    ambiente.limpa();
    // The place panel's nearest aerial-means centre: a finite distance and
    // bearing, every centre without a usable position named.
    {
        QString nome;
        double d = 0, r = 0;
        place::cmaMaisProximo(bd.topo, x, y, nome, d, r);
        // The name is the row's text (a column of text affinity keeps an
        // infinity as the text "Inf"): only the numbers are looked at.
        const QString textos = place::textoDistanciaCma(d) + QLatin1Char('|') + place::textoRumoCma(r);
        exige(std::isfinite(d) && std::isfinite(r) && !textos.contains(QLatin1String("Inf"))
                  && !textos.contains(QLatin1String("NaN")),
              "o CMA mais próximo tem distância e rumo finitos", textos);
        const auto usavel = [](const QVariant& v) {
            bool ok = false;
            const double n = v.toDouble(&ok);
            return !v.isNull() && ok && std::isfinite(n) && std::fabs(n) <= 1e12;
        };
        const auto nomeDe = [](const QVariant& v) {
            return recursos::naoFinito(v) ? QString() : platform::textoValor(v);
        };
        QSqlQuery q = platform::query(
            bd.topo, QStringLiteral("SELECT nome, x, y, \"codigo pista\" FROM pistas_geral WHERE cma <> 0"));
        while (q.next())
            if (!usavel(q.value(1)) || !usavel(q.value(2)))
                nomeada(nomeDe(q.value(0)).trimmed().isEmpty() ? nomeDe(q.value(3)) : nomeDe(q.value(0)),
                        "um CMA sem posição é nomeado");
    }
    ambiente.limpa();
    semTextoNaoFinito(recursos::listaPostosVigia(topo), "postos de vigia");
    naoFinitos('v', {0, 1, 2, 3}, todas);
    ambiente.limpa();
    // A post looked up by its code, as the map and the bearings do: found,
    // not found or a told failure (Null or no number).
    for (const Linha& l : linhas) {
        if (l.tabela->letra != 'v') continue;
        try {
            (void)CodigoPV::PostosVigiaBD(bd.topo).procura(l.valores[0].toString());
        } catch (const platform::DbError&) {}
    }

    // The layers: well-formed, every row off the map named.
    const auto semLugar = [&](char letra) {
        for (const Linha& l : linhas) {
            if (l.tabela->letra != letra) continue;
            const auto px = recursos::numeroFinito(l.valores[l.tabela->x]),
                       py = recursos::numeroFinito(l.valores[l.tabela->y]);
            if (px && py && maps::coordenadaKml(*px, *py)) continue;
            nomeada(recursos::nomeOuChave(l.valores[l.tabela->nome_], l.valores[l.tabela->chave]),
                    "uma linha fora do mapa é nomeada");
        }
    };
    exige(recursos::mostraPScoopKml(topo, x, y), "a camada dos pontos de scooping é escrita", avisos());
    mapaBemFormado();
    semLugar('s');
    naoFinitos('s', {0, 1, 4, 5}, noMapa);
    ambiente.limpa();
    exige(recursos::mostraPostosKml(topo), "a camada dos postos de vigia é escrita", avisos());
    mapaBemFormado();
    semLugar('v');
    naoFinitos('v', {0, 1}, noMapa);
    ambiente.limpa();
    exige(recursos::mostraPistasKml(topo, local, rota, pistas, helipistas, false, soCma),
          "a camada das pistas é escrita", avisos());
    mapaBemFormado();
    if (pistas && helipistas && !soCma) {
        semLugar('p');
        naoFinitos('p', {0, 1, 2}, noMapa);
    }
    ambiente.limpa();
    exige(recursos::mostraPaguaKml(topo, x, y), "a camada dos pontos de água é escrita", avisos());
    mapaBemFormado();
    semPosicao('a', todas);
    ambiente.limpa();
    return 0;
}
