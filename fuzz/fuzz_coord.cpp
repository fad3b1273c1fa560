// The coordinate entry on arbitrary box texts: the field rules, the six input
// modes and the GPS file reader never crash, never leave a box out of its
// limits and never give a point that is not a number.
#include "place/EntradaCoordenadas.h"
#include "place/GPS.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

void dentro(const QString& t, double minimo, double maximo)
{
    const double v = vorn::place::numeroDoCampo(t);
    require(v >= minimo && v <= maximo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorn::place;
    static vorn::platform::ScopedRecordingMessages* mensagens = new vorn::platform::ScopedRecordingMessages;
    (*mensagens)->entries.clear();
    if (size == 0) return 0;

    const Opcao opcao = Opcao(data[0] % 6);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QStringList partes = texto.split(QLatin1Char('\n'));

    // Every rule gives a text that the rule leaves as it is.
    for (const QString& p : partes) {
        for (Regra r :
             {Regra::Numero, Regra::Graus, Regra::Minutos, Regra::Segundos, Regra::SegundosLongitude, Regra::Rumo}) {
            const QString uma = aplicaRegra(r, p);
            require(aplicaRegra(r, uma) == uma);
        }
        dentro(regraGraus(p), -180, 180);
        dentro(regraMinutos(p), -60, 60);
        dentro(regraRumo(p), 0, 360);
    }

    CamposCoordenadas c;
    QString* caixas[] = {&c.Text2, &c.Text1, &c.latG,  &c.LatM,   &c.LatS,  &c.LonGraus,   &c.LonM,
                         &c.Lons,  &c.Text4, &c.Text3, &c.Text10, &c.Text9, &c.LatG1,      &c.LatM1,
                         &c.LatS1, &c.LonG1, &c.LonM1, &c.LonS1,  &c.Rumo1, &c.LatG2,      &c.LatM2,
                         &c.LatS2, &c.LonG2, &c.LonM2, &c.LonS2,  &c.Rumo2, &c.txtQO_Input};
    for (qsizetype i = 0; i < qsizetype(std::size(caixas)) && i < partes.size(); ++i) *caixas[i] = partes[i];

    ServicosCoordenadas servicos;
    servicos.quadriculaQO = [](double x, double y) {
        require(std::isfinite(x) && std::isfinite(y));
        return QStringLiteral("Q");
    };
    servicos.centroQO = [](const QString&) -> std::optional<QPointF> { return std::nullopt; };
    const Calculo r = calculaCoordenadas(opcao, c, servicos);
    require(std::isfinite(r.x) && std::isfinite(r.y));
    // Its six boxes are set right, unless one held a number beyond a double:
    // then the mode writes no box at all.
    const bool excedida = (*mensagens)->texts().contains(QStringLiteral("6 - Capacidade excedida."));
    if (opcao == Opcao::Option2 && !excedida) {
        dentro(c.latG, -180, 180);
        dentro(c.LonGraus, -180, 180);
        dentro(c.LatM, -60, 60);
        dentro(c.LonM, -60, 60);
    }
    require(!vorn::platform::messages().hourglassOn());

    const PosicaoGPS p = lerUltimoPontoGpxTexto(texto);
    require(std::fabs(p.latitude) <= 90 && std::fabs(p.longitude) <= 180);
    if (const auto t = textosEntregaGps(p))
        require(vorn::leadingNumber(t->latitude) > 0 && vorn::leadingNumber(t->longitudeOeste) > 0);
    mensagensPosicoesGpx(texto);
    return 0;
}
