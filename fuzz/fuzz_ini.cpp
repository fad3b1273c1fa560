// The installation settings file vorn.ini as any text: every value the
// program reads from it is read without a crash, as the file's own reading
// gives it, and, in a file that Qt's reader splits into the same lines, as
// Qt's reader read it; Qt's "@" forms are refused, never decoded; no message
// shows a value; a key written changes no byte outside its own line; the file
// keeps its mode, read or written; a district's connection is read only for
// the exact codes 01 to 18, and one that cannot be used is refused with its
// reason told to the operator, naming the district; the web link bases reach
// a balloon as well-formed XML.
#include "Apoio.h"
#include "maps/BalaoLocal.h"
#include "navigation/DistritosCDOS.h"
#include "navigation/Ocorrencias.h"
#include "platform/Ini.h"
#include "platform/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace vorn;
using namespace vorn::fuzz;

namespace {

// Whether Qt's reader takes the text in the same lines as ours: UTF-8 with no
// comment of ours ("#"), no quote left open at a line's end, no line joined
// to the next, no escape of a non-ASCII byte and no "%" escape in a key
// (which Qt reads more loosely).
bool mesmasLinhas(const QByteArray& t)
{
    if (!t.isValidUtf8() || t.contains('#') || t.contains('%') || t.contains('\0')) return false;
    bool aspas = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            if (i + 1 < t.size() && (t[i + 1] == '\n' || t[i + 1] == '\r' || uchar(t[i + 1]) >= 0x80)) return false;
            ++i;
        } else if (c == '"') {
            aspas = !aspas;
        } else if (c == '\n' || c == '\r') {
            if (aspas) return false;
        }
    }
    return !aspas;
}

// What Qt's reader gives for a key, a list joined again with ",".
QString comoQt(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList l;
        for (const QVariant& i : v.toList()) l << i.toString();
        return l.join(QLatin1Char(','));
    }
    return v.toString();
}

// The words of the messages on the file, as a file refused in each way
// gets them.
const QString& palavrasDosAvisos()
{
    static const QString palavras = [] {
        Ambiente& ambiente = Ambiente::um();
        const QByteArray antes = qgetenv("VORN_HOME");
        const QString pasta = QDir(ambiente.pasta()).filePath(QStringLiteral("avisos"));
        QDir().mkpath(pasta);
        qputenv("VORN_HOME", QFile::encodeName(pasta));
        QString r;
        for (const QByteArray& t : {QByteArray("k=@Rect(1 2 3 4)\n"), QByteArray("\xFF\xFEk\0")}) {
            ambiente.limpa();
            QFile f(platform::settingsFile());
            exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "o ficheiro de configuração");
            f.write(t);
            f.close();
            (void)platform::senhaBaseDados();
            r += ambiente.mensagens().texts().join(QLatin1Char('\n'));
        }
        ambiente.limpa();
        qputenv("VORN_HOME", antes);
        return r;
    }();
    return palavras;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ambiente& ambiente = Ambiente::um();
    (void)palavrasDosAvisos();
    ambiente.limpa();
    // Every input gets a time of its own, as a file edited again would.
    static int vez = 0;
    const QString pasta = QDir(ambiente.pasta()).filePath(QStringLiteral("ini"));
    QDir().mkpath(pasta);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    const QByteArray texto(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString ficheiro = QDir(pasta).filePath(QStringLiteral("vorn.ini"));
    const auto escreve = [&](const QByteArray& t) {
        QFile f(ficheiro);
        exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "o ficheiro de configuração");
        f.write(t);
        f.flush();
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++vez), QFileDevice::FileModificationTime);
    };
    escreve(texto);
    const QFileDevice::Permissions modo = QFileInfo(ficheiro).permissions();

    (void)platform::senhaBaseDados();
    for (const char* k : {platform::chave::visualizadorMapas, platform::chave::servidorPontosAgua}) {
        (void)platform::hasInstallSetting(QString::fromLatin1(k));
        (void)platform::installSetting(QString::fromLatin1(k));
    }

    // Every key of the file, as the program reads one: the value of its last
    // line, or nothing when refused.
    const platform::LeituraIni leitura = platform::leIni(texto);
    QString chaves = ficheiro;
    for (auto i = leitura.indice.cbegin(); i != leitura.indice.cend(); ++i) {
        const platform::EntradaIni& e = leitura.entradas[*i];
        chaves += QLatin1Char('\n') + e.chave;
        if (platform::chaveIniNormalizada(e.chave) != e.chave) continue;
        const QString omissao = QStringLiteral("\x01omissao");
        exige(platform::installSetting(e.chave, omissao) == (e.recusada ? omissao : e.valor),
              "cada chave lida como o ficheiro a dá", e.chave);
        exige(!e.recusada || e.valor.isEmpty(), "um valor recusado não é guardado", e.chave);
    }

    // No message shows a value of the file (its text as written, refused or
    // not), but for one that is also a key's name or the messages' own words.
    for (const platform::EntradaIni& e : leitura.entradas) {
        const QString escrito = QString::fromUtf8(texto.sliced(e.inicioValor, e.fimValor - e.inicioValor)).trimmed();
        for (const QString& valor : {escrito, e.valor}) {
            if (valor.size() < 8 || chaves.contains(valor) || palavrasDosAvisos().contains(valor)) continue;
            for (const QString& m : ambiente.mensagens().texts())
                exige(!m.contains(valor), "nenhuma mensagem mostra um valor", m);
        }
    }

    // Qt's reader on a file it splits into the same lines and in which no
    // value is refused (so it decodes none of its forms) reads each key as ours.
    if (leitura.recusadas().isEmpty() && leitura.codificacao == platform::CodificacaoIni::Utf8 && mesmasLinhas(texto)) {
        QHash<QString, int> vezes;
        for (const platform::EntradaIni& e : leitura.entradas) ++vezes[e.chave];
        QSettings qt(ficheiro, QSettings::IniFormat);
        (void)qt.allKeys();
        for (auto i = leitura.indice.cbegin(); i != leitura.indice.cend(); ++i) {
            const platform::EntradaIni& e = leitura.entradas[*i];
            if (vezes[e.chave] > 1 || e.chave.isEmpty() || platform::chaveIniNormalizada(e.chave) != e.chave) continue;
            exige(qt.contains(e.chave) && comoQt(qt.value(e.chave)) == e.valor, "lido como o leitor do Qt o lia",
                  e.chave + QLatin1Char('\n') + e.valor + QLatin1Char('\n') + comoQt(qt.value(e.chave)));
        }
    }

    // A key written changes its own line alone (or adds one), and reads back.
    const QString valorNovo = QStringLiteral("Data Source=h;PWD=\"a\\b\"é@1, x");
    QStringList aEscrever = {QStringLiteral("ligacoesCDOS/07"), QStringLiteral("senhaBaseDados")};
    if (!leitura.entradas.isEmpty()) aEscrever << leitura.entradas.last().chave;
    for (const QString& chave : aEscrever) {
        const std::optional<QByteArray> novo = platform::escreveIni(texto, chave, valorNovo);
        if (!novo) continue;
        const platform::EntradaIni* e = leitura.procura(chave);
        qsizetype antes = 0, depois = 0;
        while (antes < texto.size() && antes < novo->size() && texto[antes] == (*novo)[antes]) ++antes;
        while (depois < texto.size() - antes && depois < novo->size() - antes
               && texto[texto.size() - 1 - depois] == (*novo)[novo->size() - 1 - depois])
            ++depois;
        const qsizetype fimMudado = texto.size() - depois;
        exige(e ? antes >= e->inicioLinha && fimMudado <= e->fimLinha : fimMudado == antes,
              "uma escrita só muda a linha da chave", chave);
        const platform::LeituraIni releitura = platform::leIni(*novo);
        const platform::EntradaIni* lido = releitura.procura(chave);
        exige(lido && !lido->recusada && lido->valor == valorNovo, "o valor escrito lê-se como foi escrito", chave);
    }

    // Through the file: the program's writer keeps its mode.
    escreve(texto);
    (void)platform::setInstallSetting(QStringLiteral("web/servidorVento"), QStringLiteral("https://v"));

    // The districts: exactly "01" to "18".
    escreve(texto);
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

    // Read and written, the file keeps its mode.
    exige(QFileInfo(platform::settingsFile()).permissions() == modo, "o ficheiro guarda o seu modo");
    qputenv("VORN_HOME", QFile::encodeName(ambiente.pasta()));
    return 0;
}
