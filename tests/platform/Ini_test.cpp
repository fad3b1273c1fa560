#include "platform/Ini.h"

#include "support/CustoCpu.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn::platform;

namespace {

struct Leitura {
    const char* texto;
    const char* chave;
    const char* valor; // null: absent
};

std::string legivel(QByteArray b) { return b.replace('\n', "\\n").replace('\r', "\\r").toStdString(); }

std::optional<QString> valorDe(const LeituraIni& l, const char* chave)
{
    const EntradaIni* e = l.procura(QString::fromUtf8(chave));
    if (!e || e->recusada) return std::nullopt;
    return e->valor;
}

// How Qt's own reader reads each key of a text that holds none of its "@"
// forms (a list joined again with ","): the reference for the plain values.
QMap<QString, QString> comoQtLe(const QByteArray& texto)
{
    static QTemporaryDir pasta;
    static int n = 0;
    const QString ficheiro = pasta.filePath(QStringLiteral("%1.ini").arg(++n));
    {
        QFile f(ficheiro);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    QSettings s(ficheiro, QSettings::IniFormat);
    QMap<QString, QString> r;
    for (const QString& k : s.allKeys()) {
        const QVariant v = s.value(k);
        r[k] = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
    }
    QFile::remove(ficheiro);
    return r;
}

QMap<QString, QString> comoLemos(const QByteArray& texto)
{
    const LeituraIni l = leIni(texto);
    QMap<QString, QString> r;
    for (auto i = l.indice.cbegin(); i != l.indice.cend(); ++i) {
        EXPECT_FALSE(l.entradas[*i].recusada) << i.key().toStdString();
        r[i.key()] = l.entradas[*i].valor;
    }
    return r;
}

} // namespace

TEST(LeIni, ReadsTheDocumentedFormsAsWritten)
{
    const Leitura casos[] = {
        // The district connections as the README writes them.
        {"[ligacoesCDOS]\n07=\"Provider=SQLOLEDB.1;Password=...;Persist Security Info=True;User ID=...;Initial "
         "Catalog=PCGO;Data Source=10.0.7.2,1433\"\n",
         "ligacoesCDOS/07",
         "Provider=SQLOLEDB.1;Password=...;Persist Security Info=True;User ID=...;Initial Catalog=PCGO;Data "
         "Source=10.0.7.2,1433"},
        {"[ligacoesCDOS]\n08=\"Data Source=cdos-faro\\\\SQLEXPRESS;PWD=a\\\"b\"\n", "ligacoesCDOS/08",
         "Data Source=cdos-faro\\SQLEXPRESS;PWD=a\"b"},
        // Unquoted, a value ends at ";" and its blanks are cut.
        {"senhaBaseDados=  abc;def\n", "senhaBaseDados", "abc"},
        {"senhaBaseDados=\" a;b \"\n", "senhaBaseDados", " a;b "},
        {"senhaBaseDados=ab\"c;d\"e\n", "senhaBaseDados", "abc;de"},
        {"senhaBaseDados=\n", "senhaBaseDados", ""},
        // Commas outside quotes separate items, joined again with their blanks cut.
        {"[web]\nservidorVento=https://vento.exemplo,pt\n", "web/servidorVento", "https://vento.exemplo,pt"},
        {"k=a , b,\"c, d\"\n", "k", "a,b,c, d"},
        // Escapes.
        {"k=\\x41\\x42G\\101\\q\\t\\\\\n", "k", "ABGA\t\\"},
        {"k=\\xe9vora\n", "k", "\xc3\xa9vora"},
        {"k=\\xd83d\\xde00\n", "k", "\xf0\x9f\x98\x80"},
        // "@" begins a plain value unless it is one of Qt's forms.
        {"[web]\nservidorVento=@meteo\n", "web/servidorVento", "@meteo"},
        {"k=@@casa\n", "k", "@casa"},
        {"k=@@Variant(x)\n", "k", "@Variant(x)"},
        {"k=@Variant(x\n", "k", "@Variant(x"},
        {"k=x@y, @@z\n", "k", "x@y,@z"},
        // Sections, the top level and keys written with "\".
        {"[web]\nk=1\n[ligacoesCDOS]\n07=x\n", "ligacoesCDOS/07", "x"},
        {"[web]\nk=1\n[General]\nsenhaBaseDados=s\n", "senhaBaseDados", "s"},
        {"[%General]\nk=2\n", "General/k", "2"},
        {"web\\servidorVento=w\n", "web/servidorVento", "w"},
        {"[ web ] ; comentário\n k = v \n", "web/k", "v"},
        {"a%41b%U00e9=1\n", "aAb\xc3\xa9", "1"},
        // Comments, blank lines and a key written twice.
        {"; senhaBaseDados=x\n\n\t# senhaBaseDados=y\nsenhaBaseDados=z ; antiga: w\n", "senhaBaseDados", "z"},
        {"# antigo: 07=\"Provider=SQLOLEDB.1\"\n", "# antigo: 07", nullptr},
        {"k=1\nk=2\n", "k", "2"},
        {"K=1\n", "k", nullptr},
        // Line ends: LF, CRLF or CR; a backslash before one goes on.
        {"a=1\r\nk=2\r\n", "k", "2"},
        {"a=1\rk=2\r", "k", "2"},
        {"k=a\\\nb\nc=3\n", "k", "ab"},
        {"k=a\\\r\nb\r\nc=3\r\n", "k", "ab"},
        {"k=a\\\rb\rc=3\r", "k", "ab"},
        {"k=a\\\nb\nc=3\n", "c", "3"},
        // A quote left open ends with its line.
        {"k=\"abc\nj=2\n", "k", "abc"},
        {"k=\"abc\nj=2\n", "j", "2"},
        // A UTF-8 byte-order mark is no part of the first key.
        {"\xEF\xBB\xBFk=1\n", "k", "1"},
    };
    for (const Leitura& c : casos) {
        const LeituraIni l = leIni(c.texto);
        EXPECT_EQ(l.codificacao, CodificacaoIni::Utf8) << legivel(c.texto);
        EXPECT_EQ(valorDe(l, c.chave), c.valor ? std::optional(QString::fromUtf8(c.valor)) : std::nullopt)
            << legivel(c.texto) << " / " << c.chave;
    }
}

// Every value that holds none of Qt's "@" forms reads as Qt's own reader
// read it, so the installations' files mean what they meant.
TEST(LeIni, PlainValuesReadAsQtsReaderReadThem)
{
    const char* textos[] = {
        "senhaBaseDados=\"s3gr;edo,#x\"\nvisualizadorMapas=marble-qt\n\n[ligacoesCDOS]\n"
        "07=\"Provider=SQLOLEDB.1;Password=...;Data Source=10.0.7.2,1433\"\n"
        "08=\"Data Source=cdos-faro\\\\SQLEXPRESS\"\n14=\"Driver={FreeTDS};PWD={a;b}\"\n"
        "15=DSN=cdos15;UID=leitor;PWD=segredo\n01=Data Source=h, 1433; User ID=Évora, Norte\n",
        "k=  spaced  \nj=\" q \"\ni=ab\"c;d\"e\nh=a, b ,c\ng=\"a\"  b \nf=a\\t  \ne=\\x20a\\x20 \nd=a  \\",
        "k=\\x41\\x42G\\101\\q\\\\\nj=\\x\ni=a\\,b\nh=\\\"x\ng=\\1011\nf=\\xe9t\ne=@meteo\nd=@@casa\nc=a, @@b\n",
        "[web]\nk=1\n[%General]\nk=2\n[General]\nk=3\n[GENERAL]\nk4=4\n",
        "a=1\rk=2\rj=a\\\rb\r\ni=c\\\r\nd\r\nh=e\\\nf\n",
        " k = v \n\t[ sec ]\t\nx = \"a,b\", c ; comentário\n;y=1\nz;=2\n[a;b]\nw=3\n",
        "\xEF\xBB\xBFk=1\nweb\\servidorVento=w\n[w\\x]\ny=1\na%41b%U00e9=2\n",
    };
    for (const char* t : textos) EXPECT_EQ(comoLemos(t), comoQtLe(t)) << legivel(t);
}

// Qt decodes these forms instead of reading text; "@Variant(" trusts the
// lengths written in it. Only the value is refused, told by its key and
// line; every other key of the file is read.
TEST(LeIni, QtsOwnFormsAreRefusedByKeyAndLineAndNothingElse)
{
    struct Caso {
        const char* valor;
        bool recusado;
    };
    const Caso casos[] = {
        {"@Variant(\\0\\0\\0\\ta Sour\\0\\x18QSqlError)", true},
        {"@ByteArray(segredo)", true},
        {"@String(segredo)", true},
        {"@DateTime(\\0)", true},
        {"@Rect(1 2 3 4)", true},
        {"@Size(1 2)", true},
        {"@Point(1 2)", true},
        {"@Invalid()", true},
        {"\\x40Variant(\\0\\0\\0\\ta Sour)", true},
        {"\\100Variant(\\0\\0\\0\\ta Sour)", true},
        {"\"@Variant(\\0\\0\\0\\ta Sour)\"", true},
        {"a, @Variant(\\0\\0\\0\\ta Sour)", true},
        {"@Var\\\niant(x)", true},
        {"@meteo", false},
        {"@@Variant(x)", false},
        {"@Variant(x", false},
        {"@variant(x)", false},
        {"x@Variant(y)", false},
        {"\"a,@Variant(y)\"", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        const QByteArray texto =
            QByteArray("senhaBaseDados=s\r[web]\r\nservidorVento=") + c.valor + "\n[ligacoesCDOS]\n05=Data Source=s\n";
        const LeituraIni l = leIni(texto);
        EXPECT_EQ(valorDe(l, "senhaBaseDados"), std::optional<QString>("s"));
        EXPECT_EQ(valorDe(l, "ligacoesCDOS/05"), std::optional<QString>("Data Source=s"));
        EXPECT_EQ(valorDe(l, "web/servidorVento").has_value(), !c.recusado);
        const QList<const EntradaIni*> recusadas = l.recusadas();
        ASSERT_EQ(recusadas.size(), c.recusado ? 1 : 0);
        if (c.recusado) {
            EXPECT_EQ(recusadas[0]->chave, "web/servidorVento");
            EXPECT_EQ(recusadas[0]->linha, 3);
            EXPECT_TRUE(recusadas[0]->valor.isEmpty());
        }
    }

    // A form in a comment is no value; a refused key written again later
    // with a plain value reads that value.
    const LeituraIni l = leIni("#k=@Variant(\\0\\0\\0\\x7f)\nj=@Rect(1 2 3 4)\nj=1\n");
    EXPECT_TRUE(l.recusadas().isEmpty());
    EXPECT_EQ(valorDe(l, "j"), std::optional<QString>("1"));
    EXPECT_EQ(l.procura("#k"), nullptr);
}

TEST(LeIni, AWindows1252FileReadsAsWrittenAndUtf16IsNotRead)
{
    struct Caso {
        QByteArray texto;
        CodificacaoIni codificacao;
        const char* senha; // UTF-8
    };
    const Caso casos[] = {
        {"senhaBaseDados=S\xe9nha\x80\n# coment\xe1rio\n", CodificacaoIni::Windows1252, "Sénha€"},
        {"senhaBaseDados=S\xc3\xa9nha\xe2\x82\xac\n", CodificacaoIni::Utf8, "Sénha€"},
        {"\xEF\xBB\xBFsenhaBaseDados=S\xc3\xa9nha\n", CodificacaoIni::Utf8, "Sénha"},
        // Each byte once: the whole of Windows-1252's upper half.
        {"senhaBaseDados=\"\x8c\x9c\x9f\xa0\xc7\xff\"\n", CodificacaoIni::Windows1252, "ŒœŸ\u00a0Çÿ"},
        {QByteArray("\xFF\xFEs\0=\0x\0", 8), CodificacaoIni::Ilegivel, nullptr},
        {QByteArray("\xFE\xFF\0s\0=\0x", 8), CodificacaoIni::Ilegivel, nullptr},
        {QByteArray("s\0=\0x\0\n\0", 8), CodificacaoIni::Ilegivel, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(legivel(c.texto));
        const LeituraIni l = leIni(c.texto);
        EXPECT_EQ(l.codificacao, c.codificacao);
        EXPECT_EQ(valorDe(l, "senhaBaseDados"), c.senha ? std::optional(QString::fromUtf8(c.senha)) : std::nullopt);
        if (!c.senha) {
            EXPECT_TRUE(l.entradas.isEmpty());
        }
    }
}

// A line of commas, or of "@@" items, costs in proportion to its length.
TEST(LeIni, ALongListReadsInLinearTime)
{
    for (const char* item : {",", "@@a,"}) {
        EXPECT_TRUE(vorn::teste::cresceEmProporcao(5000, [&](long n) {
            const LeituraIni l = leIni("k=" + QByteArray(item).repeated(n));
            ASSERT_EQ(l.entradas.size(), 1);
        })) << item;
    }
}

TEST(EscreveIni, ChangesOnlyTheKeysValueOrAddsItsLine)
{
    struct Caso {
        const char* antes;
        const char* chave;
        const char* valor;
        const char* depois;
    };
    const Caso casos[] = {
        // The value replaced; the indentation, the comment after it and every other line kept.
        {"# antigo: 07=x\n[ligacoesCDOS]\n  07 = velho  ; nota\n08=y\n", "ligacoesCDOS/07", "novo",
         "# antigo: 07=x\n[ligacoesCDOS]\n  07 = \"novo\"  ; nota\n08=y\n"},
        // Of a key written twice, the line that counts.
        {"k=1\nk=2\n", "k", "3", "k=1\nk=\"3\"\n"},
        // A value over two lines becomes one.
        {"k=a\\\nb\nj=1\n", "k", "c", "k=\"c\"\nj=1\n"},
        // A missing key goes after the last key of its section...
        {"[web]\na=1\n\n; fim da secção\n[outra]\nb=2\n", "web/servidorVento", "v",
         "[web]\na=1\nservidorVento=\"v\"\n\n; fim da secção\n[outra]\nb=2\n"},
        // ... or after the section's line, or in a new section at the end.
        {"[web]\n[outra]\nb=2\n", "web/x", "v", "[web]\nx=\"v\"\n[outra]\nb=2\n"},
        {"a=1", "web/x", "v", "a=1\n\n[web]\nx=\"v\"\n"},
        {"", "ligacoesCDOS/05", "v", "[ligacoesCDOS]\n05=\"v\"\n"},
        {"", "General/k", "v", "[%General]\nk=\"v\"\n"},
        // A top-level key after the top-level keys, else at the top.
        {"a=1\n[web]\nb=2\n", "senhaBaseDados", "s", "a=1\nsenhaBaseDados=\"s\"\n[web]\nb=2\n"},
        {"\xEF\xBB\xBF[web]\nb=2\n", "senhaBaseDados", "s", "\xEF\xBB\xBFsenhaBaseDados=\"s\"\n[web]\nb=2\n"},
        // The file's own line ends.
        {"[web]\r\na=1\r\n", "web/b", "2", "[web]\r\na=1\r\nb=\"2\"\r\n"},
        {"[web]\ra=1", "web/b", "2", "[web]\ra=1\rb=\"2\"\r"},
        // Values in printable ASCII, so that they read the same in any of the two encodings.
        {"k=1\n", "k", "a\"b\\c;d,e", "k=\"a\\\"b\\\\c;d,e\"\n"},
        {"k=1\n", "k", "Évora\t1a", "k=\"\\xc9vora\\x9\\x31\\x61\"\n"},
        {"k=1\n", "k", "@meteo", "k=\"@@meteo\"\n"},
        // A Windows-1252 file keeps its bytes.
        {"senhaBaseDados=S\xe9nha\n[web]\na=1\n", "web/a", "2", "senhaBaseDados=S\xe9nha\n[web]\na=\"2\"\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(legivel(c.antes) + " / " + c.chave);
        const std::optional<QByteArray> depois =
            escreveIni(c.antes, QString::fromUtf8(c.chave), QString::fromUtf8(c.valor));
        ASSERT_TRUE(depois.has_value());
        EXPECT_EQ(legivel(*depois), legivel(c.depois));
    }
    EXPECT_FALSE(escreveIni(QByteArray("k\0=\0", 4), "k", "v").has_value());
    EXPECT_FALSE(escreveIni("k=1\n", "/", "v").has_value());
}

// Whatever the value, it reads back as written, by our reader and by Qt's.
TEST(EscreveIni, AnyValueReadsBackAsWritten)
{
    const QString valores[] = {
        "",
        " a ",
        "Provider=SQLOLEDB.1;Password=S\u00e9nha;Data Source=h\\SQL,1433",
        QString("\"\\\n\r\t") + QChar(0) + QChar(1) + QChar(0x7f),
        "@Variant(\\0)",
        "@@",
        "\u00e9a\u00e9" + QString(QChar(0xd83d)) + QChar(0xde00) + "f",
        "a,b, c ;d=e#f",
    };
    for (const QString& v : valores) {
        SCOPED_TRACE(v.toStdString());
        for (const char* antes : {"", "[web]\nk=1\n", "senhaBaseDados=S\xe9nha\n"}) {
            const std::optional<QByteArray> depois = escreveIni(antes, "web/k", v);
            ASSERT_TRUE(depois.has_value());
            EXPECT_EQ(valorDe(leIni(*depois), "web/k"), std::optional(v));
            if (QByteArray(antes).isValidUtf8()) {
                EXPECT_EQ(comoQtLe(*depois).value("web/k"), v);
            }
        }
    }
}
