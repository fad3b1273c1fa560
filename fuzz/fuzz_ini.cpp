// The installation settings file vorn.ini as any text: every value the
// program reads from it is read without a crash, the file stays readable by
// its owner only, a district's connection is read only for the exact codes
// 01 to 18, and one that cannot be used is refused with its reason told to
// the operator, naming the district; the web link bases reach a balloon as
// well-formed XML.
#include "Apoio.h"
#include "maps/BalaoLocal.h"
#include "navigation/DistritosCDOS.h"
#include "navigation/Ocorrencias.h"
#include "platform/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace vorn;
using namespace vorn::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    // Qt keeps a file it has read while its time and size stay: every input
    // gets a time of its own.
    static int vez = 0;
    const QString pasta = QDir(ambiente.pasta()).filePath(QStringLiteral("ini"));
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    {
        QFile f(QDir(pasta).filePath(QStringLiteral("vorn.ini")));
        exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "o ficheiro de configuração");
        f.write(reinterpret_cast<const char*>(data), qint64(size));
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++vez), QFileDevice::FileModificationTime);
    }

    (void)platform::senhaBaseDados();
    for (const char* k : {platform::chave::visualizadorMapas, platform::chave::servidorPontosAgua}) {
        (void)platform::hasInstallSetting(QString::fromLatin1(k));
        (void)platform::installSetting(QString::fromLatin1(k));
    }
    // Every key the file holds, as the program reads one.
    if (platform::settingsFileReadable())
        for (const QString& k : QSettings(platform::settingsFile(), QSettings::IniFormat).allKeys())
            (void)platform::installSetting(k);

    // The districts: exactly "01" to "18".
    for (const QString& codigo : {QStringLiteral("7"), QStringLiteral(" 07"), QStringLiteral("19"),
                                  QStringLiteral("00"), QStringLiteral("+7"), QStringLiteral("0x7")})
        exige(platform::ligacaoCDOS(codigo).isEmpty(), "só os códigos de 01 a 18", codigo);
    for (const navegacao::DistritoCDOS& d : navegacao::distritosCDOS()) {
        const QString ligacao = platform::ligacaoCDOS(d.codigo);
        if (ligacao.isEmpty()) continue;
        const navegacao::LigacaoOdbc r = navegacao::ligacaoOdbc(ligacao);
        exige(r.odbc.isEmpty() != r.erro.isEmpty(), "uma ligação usável ou uma razão", ligacao);
        if (!r.odbc.isEmpty()) continue;
        navegacao::LeituraOcorrencias l;
        l.estado = navegacao::LeituraOcorrencias::Estado::LigacaoInvalida;
        l.erro = r.erro;
        const QString aviso = navegacao::mensagemLeitura(l, d.codigo);
        exige(aviso.contains(navegacao::descricaoCDOS(d.codigo)) && aviso.contains(r.erro),
              "a recusa é dita com o distrito e a razão", aviso);
    }

    // The web link bases in a balloon.
    maps::LigacoesWeb bases = maps::LigacoesWeb::omissao();
    bases.previsao = platform::installSetting(QString::fromLatin1(platform::chave::servidorPrevisao), bases.previsao);
    bases.vento = platform::installSetting(QString::fromLatin1(platform::chave::servidorVento), bases.vento);
    bases.mapas = platform::installSetting(QString::fromLatin1(platform::chave::paginaMapas), bases.mapas);
    bases.florestas =
        platform::installSetting(QString::fromLatin1(platform::chave::servidorFlorestal), bases.florestas);
    bases.ventoEmbebido =
        platform::installSetting(QString::fromLatin1(platform::chave::servidorVentoEmbebido), bases.ventoEmbebido);
    bases.icones = platform::installSetting(QString::fromLatin1(platform::chave::servidorIcones), bases.icones);
    const QString balao =
        QStringLiteral("<d><![CDATA[")
        + maps::ligacoesBalao(8.1, 39.6, QStringLiteral("200000"), QStringLiteral("300000"), 2026, bases)
        + maps::ligacoesBalaoQuadricula(8.1, 39.6, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"), 2026, bases)
        + QStringLiteral("]]></d>");
    const LeituraXml x = leXml(balao.toUtf8());
    exige(x.bemFormado, "o balão é XML bem formado", x.erro + QLatin1Char('\n') + balao);

    // Read, the file stays its owner's alone.
    const QFileInfo ini(platform::settingsFile());
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    exige(!(ini.permissions() & outros), "o ficheiro fica só do seu dono");
    qputenv("VORN_HOME", QFile::encodeName(ambiente.pasta()));
    return 0;
}
