/*
 * vorn-exporta-mdb FILE
 *
 * Writes one table of an Access file as CSV on standard output: a header of
 * the column names, then one line per row; text, dates and names in double
 * quotes (a quote doubled), binary and OLE values in hexadecimal, dates as
 * "yyyy-mm-dd hh:mm:ss", a Null as an empty unquoted field. The table's name
 * is read whole from standard input (UTF-8), never from the command line.
 *
 * A table is exported whole or not at all: a long value (memo or OLE) whose
 * pieces do not add up to the length its row declares, or a table that gives
 * fewer rows than its definition holds, ends the export with a message on
 * the error output.
 *
 * Exit status: 0 done, 1 wrong use, 2 the file cannot be read as an Access
 * file, 3 no such table, 4 the output could not be written, 5 fewer rows than
 * the table's definition holds, 6 a long value that cannot be read whole.
 */
#include <mdbtools.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Room for a bound value (long text included). */
#define TAMANHO_VALOR 200000

/* The flags of a long value's length word. */
#define LONGO_FLAGS 0xc0000000u

static const char* const FORMATO_DATA = "%Y-%m-%d %H:%M:%S";

static GString* le_nome(FILE* entrada)
{
    GString* nome = g_string_new(NULL);
    char bloco[4096];
    size_t lidos;
    while ((lidos = fread(bloco, 1, sizeof bloco, entrada)) > 0) g_string_append_len(nome, bloco, (gssize)lidos);
    return nome;
}

/*
 * The bytes of the long value of `coluna` in the row just fetched, whose
 * 12-byte header is `cabeca`: its pieces are followed only up to the length
 * the header declares, so a chain of pieces that loops or breaks off gives
 * NULL instead of a value that is not whole. `*tamanho` gets the length.
 */
static unsigned char* le_longo(MdbHandle* mdb, MdbColumn* coluna, const unsigned char* cabeca, size_t* tamanho)
{
    const size_t declarado = (size_t)(mdb_get_int32((void*)cabeca, 0) & ~LONGO_FLAGS);
    unsigned char* valor = malloc(declarado + 1);
    if (!valor) return NULL;
    char ponteiro[MDB_MEMO_OVERHEAD];
    memcpy(ponteiro, cabeca, MDB_MEMO_OVERHEAD);
    size_t lido = mdb_ole_read(mdb, coluna, ponteiro, TAMANHO_VALOR);
    if (lido > declarado) goto incompleto;
    memcpy(valor, coluna->bind_ptr, lido);
    while (lido < declarado) {
        const size_t pedaco = mdb_ole_read_next(mdb, coluna, ponteiro);
        if (pedaco == 0 || pedaco > declarado - lido) goto incompleto;
        memcpy(valor + lido, coluna->bind_ptr, pedaco);
        lido += pedaco;
    }
    *tamanho = lido;
    return valor;
incompleto:
    free(valor);
    return NULL;
}

static int longo_ilegivel(const MdbTableDef* tabela, const MdbColumn* coluna, unsigned long linha)
{
    fprintf(stderr, "o valor longo da coluna '%s' da linha %lu da tabela '%s' não pôde ser lido inteiro\n",
            coluna->name, linha, tabela->name);
    return 6;
}

static int exporta(MdbHandle* mdb, MdbTableDef* tabela, char** valores, int* tamanhos)
{
    const unsigned int colunas = tabela->num_cols;
    for (unsigned int i = 0; i < colunas; ++i) {
        MdbColumn* coluna = g_ptr_array_index(tabela->columns, i);
        if (i > 0) fputc(',', stdout);
        mdb_print_col(stdout, coluna->name, 1, MDB_TEXT, (int)strlen(coluna->name), "\"", NULL, 0);
    }
    fputc('\n', stdout);

    unsigned long linhas = 0;
    unsigned char cabeca[MDB_MEMO_OVERHEAD];
    while (mdb_fetch_row(tabela)) {
        ++linhas;
        for (unsigned int i = 0; i < colunas; ++i) {
            MdbColumn* coluna = g_ptr_array_index(tabela->columns, i);
            if (i > 0) fputc(',', stdout);
            if (coluna->col_type == MDB_MEMO) {
                /* The bound text of a memo is cut at the bound size and is
                   empty when its pages cannot be read: it is read here from
                   its own pages. A Null memo has no value at all. */
                if (!tamanhos[i] && !coluna->cur_value_len) continue;
                if (coluna->cur_value_len < MDB_MEMO_OVERHEAD) return longo_ilegivel(tabela, coluna, linhas);
                memcpy(cabeca, mdb->pg_buf + coluna->cur_value_start, MDB_MEMO_OVERHEAD);
                size_t tamanho = 0;
                unsigned char* bruto = le_longo(mdb, coluna, cabeca, &tamanho);
                if (!bruto) return longo_ilegivel(tabela, coluna, linhas);
                /* Each stored byte gives at most three of UTF-8. */
                const size_t espaco = 3 * tamanho + 4;
                char* texto = malloc(espaco);
                if (!texto) {
                    free(bruto);
                    return longo_ilegivel(tabela, coluna, linhas);
                }
                const int escrito = mdb_unicode2ascii(mdb, (const char*)bruto, tamanho, texto, espaco);
                free(bruto);
                if (escrito < 0 || (size_t)escrito + 1 >= espaco) {
                    free(texto);
                    return longo_ilegivel(tabela, coluna, linhas);
                }
                if (escrito > 0)
                    mdb_print_col(stdout, texto, 1, coluna->col_type, escrito, "\"", NULL, MDB_BINEXPORT_HEXADECIMAL);
                free(texto);
            } else if (!tamanhos[i]) {
                continue; /* Null */
            } else if (coluna->col_type == MDB_OLE) {
                memcpy(cabeca, valores[i], MDB_MEMO_OVERHEAD);
                size_t tamanho = 0;
                unsigned char* ole = le_longo(mdb, coluna, cabeca, &tamanho);
                if (!ole) return longo_ilegivel(tabela, coluna, linhas);
                mdb_print_col(stdout, (gchar*)ole, 1, coluna->col_type, (int)tamanho, "\"", NULL,
                              MDB_BINEXPORT_HEXADECIMAL);
                free(ole);
            } else {
                mdb_print_col(stdout, valores[i], 1, coluna->col_type, tamanhos[i], "\"", NULL,
                              MDB_BINEXPORT_HEXADECIMAL);
            }
        }
        fputc('\n', stdout);
    }
    if (linhas < tabela->num_rows) {
        fprintf(stderr, "a tabela '%s' deu %lu das %u linhas que a sua definição tem\n", tabela->name, linhas,
                tabela->num_rows);
        return 5;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("uso: vorn-exporta-mdb FICHEIRO < NOME_DA_TABELA\n", stderr);
        return 1;
    }
    GString* nome = le_nome(stdin);
    if (ferror(stdin) || nome->len == 0 || memchr(nome->str, '\0', nome->len)) {
        fputs("nome da tabela em falta ou ilegível na entrada\n", stderr);
        g_string_free(nome, TRUE);
        return 1;
    }

    MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb) {
        fprintf(stderr, "não foi possível ler o ficheiro Access '%s'\n", argv[1]);
        g_string_free(nome, TRUE);
        return 2;
    }
    mdb_set_bind_size(mdb, TAMANHO_VALOR);
    mdb_set_date_fmt(mdb, FORMATO_DATA);
    mdb_set_shortdate_fmt(mdb, FORMATO_DATA);

    MdbTableDef* tabela = mdb_read_table_by_name(mdb, nome->str, MDB_TABLE);
    if (!tabela || !mdb_read_columns(tabela)) {
        fprintf(stderr, "a tabela '%s' não pôde ser lida de '%s'\n", nome->str, argv[1]);
        g_string_free(nome, TRUE);
        if (tabela) mdb_free_tabledef(tabela);
        mdb_close(mdb);
        return 3;
    }
    g_string_free(nome, TRUE);
    mdb_rewind_table(tabela);

    const unsigned int colunas = tabela->num_cols;
    char** valores = g_new0(char*, colunas);
    int* tamanhos = g_new0(int, colunas);
    for (unsigned int i = 0; i < colunas; ++i) {
        valores[i] = g_malloc0(TAMANHO_VALOR);
        mdb_bind_column(tabela, (int)i + 1, valores[i], &tamanhos[i]);
    }

    int estado = exporta(mdb, tabela, valores, tamanhos);

    for (unsigned int i = 0; i < colunas; ++i) g_free(valores[i]);
    g_free(valores);
    g_free(tamanhos);
    mdb_free_tabledef(tabela);
    mdb_close(mdb);

    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("não foi possível escrever a exportação\n", stderr);
        if (estado == 0) estado = 4;
    }
    return estado;
}
