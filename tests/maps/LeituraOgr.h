#pragma once
// Reads a KML file back with GDAL's ogrinfo: the placemarks' names and the
// vertices of their geometry, in file order.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct MarcadorLido {
    QString nome;
    QString tipo;                                    // POINT, LINESTRING
    std::vector<std::pair<double, double>> vertices; // lon, lat
};

struct LeituraOgr {
    bool disponivel = false; // ogrinfo found
    bool valido = false;     // it opened and read the file
    QString saida;
    std::vector<MarcadorLido> marcadores;
};

inline LeituraOgr leComOgr(const QString& ficheiro)
{
    LeituraOgr r;
    const QString ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo"));
    if (ogrinfo.isEmpty()) return r;
    r.disponivel = true;
    QProcess p;
    p.start(ogrinfo, {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-geom=ISO"), ficheiro});
    if (!p.waitForFinished(60000)) return r;
    r.saida = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    r.valido = p.exitCode() == 0 && !r.saida.contains(QStringLiteral("ERROR"));
    static const QRegularExpression nome(QStringLiteral("^\\s*Name \\(String\\) = (.*)$"));
    static const QRegularExpression geom(QStringLiteral("^\\s*(POINT|LINESTRING)( Z)? \\((.*)\\)\\s*$"));
    for (const QString& linha : r.saida.split(QLatin1Char('\n'))) {
        if (linha.startsWith(QStringLiteral("OGRFeature("))) {
            r.marcadores.emplace_back();
            continue;
        }
        if (r.marcadores.empty()) continue;
        if (const auto m = nome.match(linha); m.hasMatch()) {
            r.marcadores.back().nome = m.captured(1);
        } else if (const auto g = geom.match(linha); g.hasMatch()) {
            r.marcadores.back().tipo = g.captured(1);
            for (const QString& v : g.captured(3).split(QLatin1Char(','))) {
                const QStringList n = v.trimmed().split(QLatin1Char(' '));
                if (n.size() >= 2) r.marcadores.back().vertices.emplace_back(n[0].toDouble(), n[1].toDouble());
            }
        }
    }
    return r;
}

#define VORN_REQUIRE_OGR(leitura)                                                                                      \
    if (!(leitura).disponivel) GTEST_SKIP() << "ogrinfo (gdal-bin) not installed: KML not read back"

// Reads the map `ficheiro` back with OGR into `var`: skips the test without
// OGR, fails it when OGR does not take the file.
#define VORN_LE_KML(var, ficheiro)                                                                                     \
    const LeituraOgr var = leComOgr(ficheiro);                                                                         \
    VORN_REQUIRE_OGR(var);                                                                                             \
    ASSERT_TRUE(var.valido) << var.saida.toStdString()
