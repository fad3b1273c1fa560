#pragma once
// What the map tests share: lookout posts in memory, link bases, a located
// place, and readers of the written files.
#include "LeituraOgr.h"

#include "geo/Coordenadas.h"
#include "maps/MapaPrincipal.h"
#include "support/ImprimeQt.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace apoio {

using namespace vorn::maps;

// A post as the map tests write it.
struct PostoVigia {
    QString indicativo;
    QString designacao;
    double xx = 0;
    double yy = 0;
};

class PostosEmMemoria : public vorn::CodigoPV::FontePostos {
public:
    std::optional<vorn::CodigoPV::PostoVigia> procura(const QString& indicativo) override
    {
        const auto i = postos.find(indicativo);
        if (i == postos.end()) return std::nullopt;
        const PostoVigia& p = i->second;
        return vorn::CodigoPV::PostoVigia{p.indicativo, p.xx, p.yy, p.designacao, {}, false};
    }
    std::map<QString, PostoVigia> postos{
        {"PV1", {"PV1", "Monte Alto", 240000, 190000}},
        {"PV2", {"PV2", "Serra & <Vale>", 262000, 185000}},
        {"PV3", {"PV3", "Cabeço", 255000, 215000}},
    };
};

inline const LigacoesWeb BASES{"https://previsao.test",  "https://vento.test",    "https://mapas.test/mapa.asp",
                               "https://florestas.test", "https://embebido.test", "https://icones.test"};

// A place located at (250000, 200000), no mode chosen, no detection.
inline EstadoMapa estadoBase()
{
    EstadoMapa e;
    e.txtx1 = "Text5";
    e.txty1 = "Text6";
    e.txtx2 = "Text7";
    e.txty2 = "Text8";
    e.painel = {"Évora",  "Évora",  "Bacelo",     "Vale Grande \\ Lugar",
                "250000", "200000", "38º34'12''", "7º54'30''",
                "70501",  "PT187",  "",           "",
                "A12"};
    return e;
}

// Aerial triangulation from PV1's and PV2's places, bearings 45 and 320.5.
inline void triangulacaoAerea(EstadoMapa& e)
{
    e.OptCoordenadas = e.Option4 = true;
    e.txtx1 = "240000";
    e.txty1 = "190000";
    e.txtx2 = "262000";
    e.txty2 = "185000";
    e.Rumo1 = "45";
    e.Rumo2 = "320.5";
}

inline std::pair<double, double> lonLat(double x, double y)
{
    double lonW = 0, lat = 0;
    vorn::Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
    return {-lonW, lat};
}

inline void esperaVertice(const std::pair<double, double>& lido, double x, double y, const std::string& onde)
{
    const auto [lon, lat] = lonLat(x, y);
    EXPECT_NEAR(lido.first, lon, 1e-9) << onde;
    EXPECT_NEAR(lido.second, lat, 1e-9) << onde;
}

// The placemarks' names in file order.
inline QStringList nomes(const LeituraOgr& lido)
{
    QStringList n;
    for (const auto& m : lido.marcadores) n << m.nome;
    return n;
}

inline QByteArray conteudo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's lines without their CR LF (the last one ends the file).
inline QStringList linhasDe(const QString& caminho)
{
    const QByteArray bytes = conteudo(caminho);
    if (!bytes.endsWith("\r\n")) return {};
    return QString::fromUtf8(bytes).chopped(2).split(QStringLiteral("\r\n"));
}

} // namespace apoio
