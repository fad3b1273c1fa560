#pragma once
// The resource databases, a program folder of its own for the map files and
// the files that would be opened recorded.
#include "support/BaseListas.h"

#include "navigation/ListaRota.h"
#include "platform/Shell.h"
#include "support/TempHome.h"

#include <QFile>

namespace vorn::testes {

class BaseRota : public BaseListas {
protected:
    void SetUp() override
    {
        BaseListas::SetUp();
        ASSERT_TRUE(home.isValid());
    }

    navegacao::BasesRota bases() { return {abreLocal(), abreTopo()}; }

    void ponto(int ordem, const QString& nome, const QVariant& x, const QVariant& y,
               const QString& tipo = QStringLiteral("Coordenadas"))
    {
        insere(local, "rotas", "ordem, Nome, Tipo, Lat, Lon, x, y",
               {ordem, nome, tipo, QStringLiteral("N38º30'0''"), QStringLiteral("W8º0'0''"), x, y});
    }

    void aeronave(const QString& indicativo, const QString& modelo, const QVariant& vtrabalho)
    {
        insere(topo, "aereos", "codigo, indicativo, modelo, tipo", {indicativo, indicativo, modelo, "h"});
        insere(topo, "aercaracteristicas", "modelo, vtrabalho", {modelo, vtrabalho});
    }

    // The waypoint numbered `ordem` (the first of its number) as the route
    // list shows it; row 0 when there is none.
    navegacao::IdPonto pontoMostrado(int ordem)
    {
        for (const navegacao::PontoRota& p : navegacao::Rota(local).pontos())
            if (p.ordem == ordem) return p.id();
        navegacao::IdPonto nenhum;
        nenhum.ordem = ordem;
        return nenhum;
    }

    // Refresh without appending.
    platform::Lista refresca(const QString& indicativo = QString())
    {
        return navegacao::actualizaRota(bases(), false, indicativo, 0, 0, QString(), QString(), QString(), QString());
    }

    QString mapa() const { return home.filePath(QStringLiteral("temp.kml")); }

    QByteArray conteudoMapa() const
    {
        QFile f(mapa());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempHome home;
    platform::ScopedRecordingShell shell;
};

} // namespace vorn::testes
