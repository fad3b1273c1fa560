// Every map writer fed arbitrary database texts: names, codes, kinds,
// descriptions, column names and values, the panel's boxes, bearings and
// the web link bases. Each map is well-formed XML and every text is found
// back unchanged by its reader: as XML text, or, inside a balloon's CDATA,
// as the text of its HTML once the entities are read (the characters XML
// forbids are dropped, as the writer says).
//
// The input is a list of texts, a line each; the writer and its choices
// come from the first line.
#include "Apoio.h"
#include "geo/PostosVigia.h"
#include "maps/DocumentoKml.h"
#include "maps/MapaPrincipal.h"
#include "maps/MapaQO.h"
#include "maps/MapaRaio.h"
#include "maps/SubQuadriculasQO.h"
#include "navigation/MapaRota.h"
#include "navigation/MapasNavegacao.h"
#include "platform/NumText.h"
#include "resources/Camadas.h"

#include <QDir>
#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

#include <map>

using namespace vorn;
using namespace vorn::fuzz;

namespace {

// Points with a WGS84 position, over the mainland.
constexpr double PONTOS[][2] = {{200000, 300000}, {180000, 250000}, {243210, 331870},
                                {150500, 120400}, {310000, 470000}, {95000, 180000}};

class Textos {
public:
    explicit Textos(QStringList t) : t_(std::move(t)) {}
    // The next text, in turn (empty when there is none).
    QString operator()()
    {
        if (t_.isEmpty()) return QString();
        const QString v = t_[i_++ % t_.size()];
        usados_ << v;
        return v;
    }
    // A whole number of the input between 0 and n - 1.
    int escolha(int n)
    {
        if (t_.isEmpty()) return 0;
        const QString& s = t_[0];
        quint32 h = quint32(j_++) * 2654435761u;
        for (QChar c : s) h = h * 31 + c.unicode();
        return int(h % quint32(n));
    }
    const QStringList& usados() const { return usados_; }
    // Texts that the writer shows with their leading and trailing blanks off.
    void sem(const QString& v) { usados_.removeOne(v); }

private:
    QStringList t_;
    QStringList usados_;
    int i_ = 1, j_ = 0;
};

QString deHtml(const QString& h)
{
    QString r;
    r.reserve(h.size());
    for (qsizetype i = 0; i < h.size(); ++i) {
        if (h[i] != u'&') {
            r += h[i];
            continue;
        }
        const qsizetype fim = h.indexOf(u';', i);
        if (fim < 0) {
            r += h[i];
            continue;
        }
        const QStringView nome = QStringView(h).mid(i + 1, fim - i - 1);
        char32_t c = 0;
        if (nome == u"amp")
            c = '&';
        else if (nome == u"lt")
            c = '<';
        else if (nome == u"gt")
            c = '>';
        else if (nome == u"quot")
            c = '"';
        else if (nome == u"apos")
            c = '\'';
        else if (nome.startsWith(u"#x"))
            c = nome.mid(2).toUInt(nullptr, 16);
        else if (nome.startsWith(u"#"))
            c = nome.mid(1).toUInt();
        if (c == 0) {
            r += h[i];
            continue;
        }
        r += QString::fromUcs4(&c, 1);
        i = fim;
    }
    return r;
}

// Every element's text as the viewer reads it: XML text as it stands, the
// CDATA of a balloon as the text of its HTML.
struct Mapa {
    LeituraXml xml;
    QStringList textos;
    QString bruto;
};

Mapa leMapa(const QString& caminho)
{
    Mapa m;
    const QByteArray bytes = leFicheiro(caminho);
    m.bruto = QString::fromUtf8(bytes);
    m.xml = leXml(bytes);
    exige(m.xml.bemFormado, "o mapa é XML bem formado", m.xml.erro + QLatin1Char('\n') + m.bruto);
    QXmlStreamReader x(bytes);
    QString actual;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::Characters)
            actual += x.isCDATA() ? deHtml(x.text().toString()) : x.text().toString();
        else if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndElement) {
            if (!actual.isEmpty()) m.textos << actual;
            actual.clear();
        }
    }
    return m;
}

void confere(const Mapa& m, const QStringList& usados)
{
    for (const QString& v : usados) {
        const QString esperado = semProibidosXml(v);
        if (esperado.isEmpty()) continue;
        bool achado = false;
        for (const QString& t : m.textos) achado = achado || t.contains(esperado);
        exige(achado, "cada texto lê-se de volta", QStringLiteral("[%1]\n%2").arg(esperado, m.bruto));
    }
}

void nomes(const Mapa& m, const QStringList& esperados)
{
    const auto n = m.xml.todos(QStringLiteral("name"));
    QStringList lidos;
    for (const ElementoXml* e : n) lidos << e->texto;
    for (const QString& e : esperados)
        exige(lidos.contains(semProibidosXml(e)), "cada nome lê-se de volta igual",
              QStringLiteral("[%1]\n%2").arg(e, m.bruto));
}

maps::LigacoesWeb bases(Textos& t) { return {t(), t(), t(), t(), t(), t()}; }

maps::PainelMapa painel(Textos& t, int ponto)
{
    maps::PainelMapa p;
    p.txtDistrito = t();
    p.txtConcelho = t();
    p.txtFreguesia = t();
    p.txtLocal = t();
    p.txtX = numText(PONTOS[ponto][0]);
    p.txtY = numText(PONTOS[ponto][1]);
    p.txtLat = t();
    p.txtLon = t();
    p.txtINE = t();
    p.txtNut = t();
    p.TxtAps = t();
    p.txtPerimetro = t();
    p.TxtAfocelpa = t();
    return p;
}

class Postos : public CodigoPV::FontePostos {
public:
    explicit Postos(Textos& t) : t_(t) {}
    std::optional<CodigoPV::PostoVigia> procura(const QString& indicativo) override
    {
        const auto& p = PONTOS[t_.escolha(6)];
        const QString designacao = t_();
        return CodigoPV::PostoVigia{indicativo, p[0], p[1], designacao, QVariant(), false};
    }

private:
    Textos& t_;
};

// The squares of QO: codes from the input, each row with its columns and as
// many more of the input's names and values.
class Quadriculas : public maps::FonteQO {
public:
    explicit Quadriculas(Textos& t) : t_(t) {}
    bool comExtras = true; // columns of the input besides the square's own
    bool algumaDesenhada() const { return !centros_.isEmpty(); }
    QString quadriculaDoPonto(double x, double y) override
    {
        const QString c = t_();
        if (c.isEmpty() || centros_.contains(c)) {
            t_.sem(c);
            return QString();
        }
        centros_.insert(c, {x, y});
        return c;
    }
    std::optional<QSqlRecord> porCodigo(const QString& codigo) override
    {
        const auto [x, y] = centros_.value(codigo, {PONTOS[0][0] + 500, PONTOS[0][1] + 500});
        QSqlRecord r;
        const auto junta = [&](const QString& nome, const QVariant& v) {
            r.append(QSqlField(nome, v.metaType()));
            r.setValue(r.count() - 1, v);
        };
        junta(QStringLiteral("qo"), codigo);
        junta(QStringLiteral("X_c"), x);
        junta(QStringLiteral("Y_c"), y);
        junta(QStringLiteral("XMIN"), x - 500);
        junta(QStringLiteral("XMAX"), x + 500);
        junta(QStringLiteral("YMIN"), y - 500);
        junta(QStringLiteral("YMAX"), y + 500);
        // More columns only in the squares drawn (the place's own row is
        // read for its centre alone).
        for (int k = comExtras && centros_.contains(codigo) ? t_.escolha(4) : 0; k > 0; --k) {
            const QString nome = t_();
            switch (t_.escolha(4)) {
            case 0: junta(nome, QVariant()); break;
            case 1: junta(nome, t_.escolha(1000000) - 500000); break;
            default: junta(nome, t_()); break;
            }
        }
        return r;
    }

private:
    Textos& t_;
    QHash<QString, std::pair<double, double>> centros_;
};

navegacao::PontoRota ponto(Textos& t)
{
    navegacao::PontoRota p;
    p.nome = t();
    p.tipo = t();
    p.lat = t();
    p.lon = t();
    const auto& xy = PONTOS[t.escolha(6)];
    p.x = xy[0];
    p.y = xy[1];
    p.emWgs84 = true;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    ambiente.limpa();
    const QStringList linhas =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    if (linhas.size() > 200) return -1;
    Textos t(linhas);
    const QString caminho = QDir(ambiente.pasta()).filePath(QStringLiteral("temp.kml"));
    QFile::remove(caminho);
    QStringList nomesEsperados;

    const auto escrito = [&](const maps::MapaEscrito& r) {
        exige(r.resultado == maps::ResultadoMapa::Escrito, "o mapa é escrito", r.erro);
    };
    const auto documento = [&](const std::function<void(maps::DocumentoKml&)>& escreve) {
        escrito(maps::escreveDocumento(caminho, escreve));
    };

    switch (t.escolha(9)) {
    case 0: { // "Mapa": the place and the posts that saw it
        maps::EstadoMapa e;
        const int caso = t.escolha(4);
        e.OptCoordenadas = caso <= 1;
        e.Option4 = caso == 0;
        e.OptTopo = caso == 2;
        const int p = t.escolha(6);
        e.painel = painel(t, p);
        e.txtx1 = numText(PONTOS[(p + 1) % 6][0]);
        e.txty1 = numText(PONTOS[(p + 1) % 6][1]);
        e.txtx2 = numText(PONTOS[(p + 2) % 6][0]);
        e.txty2 = numText(PONTOS[(p + 2) % 6][1]);
        e.Rumo1 = t();
        e.Rumo2 = t();
        for (int k = caso == 3 ? 1 + t.escolha(4) : 0; k > 0; --k) e.deteccoes.push_back({t(), t()});
        Postos postos(t);
        const maps::LigacoesWeb b = bases(t);
        nomesEsperados << e.painel.txtLocal;
        // The place's balloon has no framed wind map and no icons.
        t.sem(b.ventoEmbebido);
        t.sem(b.icones);
        escrito(maps::documentoLocal(e, postos, caminho, 2026, b));
        // Bearings that are no place of a sight line are not written.
        if (caso > 0) t.sem(e.Rumo1), t.sem(e.Rumo2);
        break;
    }
    case 1: { // a radius around the place
        maps::EstadoMapa e;
        e.OptTopo = true;
        e.painel = painel(t, t.escolha(6));
        Postos postos(t);
        escrito(maps::documentoRaio(e, postos, 1 + t.escolha(125), caminho));
        break;
    }
    case 2:
    case 3: { // "QO" and "SubQO"
        Quadriculas fonte(t);
        const bool qo = t.escolha(2);
        fonte.comExtras = qo;
        maps::EstadoQO e{t(), t(), t()};
        // The code is looked up without its blanks.
        t.sem(e.TxtQO);
        QString c = e.TxtQO;
        while (c.startsWith(u' ')) c.remove(0, 1);
        while (c.endsWith(u' ')) c.chop(1);
        if (c.isEmpty()) return 0;
        const maps::LigacoesWeb b = bases(t);
        // The wind map of a square is the one in a frame.
        t.sem(b.vento);
        escrito(qo ? maps::documentoQO(e, fonte, caminho, 2026, b)
                   : maps::documentoSubQuadriculas(e, fonte, 2, 3, caminho, 2026, b));
        // Without a square drawn, no balloon holds the links.
        if (qo && !fonte.algumaDesenhada())
            for (const QString& v : {e.txtX, e.txtY, b.previsao, b.mapas, b.florestas, b.ventoEmbebido}) t.sem(v);
        break;
    }
    case 4: { // the route
        std::vector<navegacao::PontoRota> pontos;
        for (int k = t.escolha(6); k > 0; --k) pontos.push_back(ponto(t));
        for (const auto& p : pontos) nomesEsperados << p.nome;
        // The lat and lon texts are not in the route's map.
        for (const auto& p : pontos) t.sem(p.lat), t.sem(p.lon);
        documento([&](maps::DocumentoKml& kml) { navegacao::documentoRota(kml, pontos); });
        break;
    }
    case 5: { // a waypoint's radius
        const navegacao::PontoRota p = ponto(t);
        const navegacao::FreguesiaPonto f{t(), t(), t(), t.escolha(200000)};
        nomesEsperados << p.nome;
        documento([&](maps::DocumentoKml& kml) { navegacao::documentoRaioPonto(kml, p, f, 1 + t.escolha(125)); });
        break;
    }
    case 6: { // a toponym found
        const auto& p = PONTOS[t.escolha(6)];
        const QString nome = t(), distrito = t(), concelho = t(), tipo = t();
        nomesEsperados << nome;
        escrito(navegacao::mapaToponimo(nome, distrito, concelho, tipo, p[0], p[1]));
        break;
    }
    case 7: { // the place handed over
        const maps::PainelMapa p = painel(t, t.escolha(6));
        nomesEsperados << p.txtLocal;
        escrito(navegacao::mapaLocalSeleccionado(p));
        break;
    }
    default: { // a resource layer: every column of its rows
        std::vector<recursos::MarcadorCamada> m;
        for (int k = t.escolha(5); k > 0; --k) {
            recursos::Campos campos;
            for (int c = 1 + t.escolha(5); c > 0; --c) {
                const QString nome = t();
                switch (t.escolha(4)) {
                case 0:
                    // A Null column after the first is left out.
                    if (!campos.empty()) t.sem(nome);
                    campos.push_back({nome, QVariant()});
                    break;
                case 1: campos.push_back({nome, double(t.escolha(2000000)) / 7}); break;
                default: campos.push_back({nome, t()}); break;
                }
            }
            const auto& p = PONTOS[t.escolha(6)];
            m.push_back({t(), recursos::descricaoCampos(campos), p[0], p[1]});
            nomesEsperados << m.back().nome;
        }
        documento([&](maps::DocumentoKml& kml) { recursos::documentoCamada(kml, m); });
        break;
    }
    }
    for (const auto& msg : ambiente.mensagens().entries) falha("nenhum aviso num mapa escrito", msg.text);
    const Mapa m = leMapa(caminho);
    confere(m, t.usados());
    nomes(m, nomesEsperados);
    return 0;
}
