/*
 * vorn-exporta-mdb FILE
 *
 * Writes one table of an Access file as CSV on standard output: a header of
 * the column names, then one line per row; text, dates and names in double
 * quotes (a quote doubled), binary and OLE values in hexadecimal, dates as
 * "yyyy-mm-dd hh:mm:ss", a Null as an empty unquoted field. The table's name
 * is read whole from standard input (UTF-8), never from the command line.
 *
 * Exit status: 0 done, 1 wrong use, 2 the file cannot be read as an Access
 * file, 3 no such table, 4 the output could not be written.
 */
#include <mdbtools.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Room for a bound value (long text included). */
#define TAMANHO_VALOR 200000

static const char* const FORMATO_DATA = "%Y-%m-%d %H:%M:%S";

static GString* le_nome(FILE* entrada)
{
    GString* nome = g_string_new(NULL);
    char bloco[4096];
    size_t lidos;
    while ((lidos = fread(bloco, 1, sizeof bloco, entrada)) > 0) g_string_append_len(nome, bloco, (gssize)lidos);
    return nome;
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
    if (!tabela) {
        fprintf(stderr, "a tabela '%s' não existe em '%s'\n", nome->str, argv[1]);
        g_string_free(nome, TRUE);
        mdb_close(mdb);
        return 3;
    }
    g_string_free(nome, TRUE);
    mdb_read_columns(tabela);
    mdb_rewind_table(tabela);

    const unsigned int colunas = tabela->num_cols;
    char** valores = g_new0(char*, colunas);
    int* tamanhos = g_new0(int, colunas);
    for (unsigned int i = 0; i < colunas; ++i) {
        valores[i] = g_malloc0(TAMANHO_VALOR);
        mdb_bind_column(tabela, (int)i + 1, valores[i], &tamanhos[i]);
    }

    for (unsigned int i = 0; i < colunas; ++i) {
        MdbColumn* coluna = g_ptr_array_index(tabela->columns, i);
        if (i > 0) fputc(',', stdout);
        mdb_print_col(stdout, coluna->name, 1, MDB_TEXT, (int)strlen(coluna->name), "\"", NULL, 0);
    }
    fputc('\n', stdout);

    while (mdb_fetch_row(tabela)) {
        for (unsigned int i = 0; i < colunas; ++i) {
            MdbColumn* coluna = g_ptr_array_index(tabela->columns, i);
            if (i > 0) fputc(',', stdout);
            if (!tamanhos[i]) continue; /* Null */
            if (coluna->col_type == MDB_OLE) {
                size_t tamanho = 0;
                void* ole = mdb_ole_read_full(mdb, coluna, &tamanho);
                if (ole) {
                    mdb_print_col(stdout, ole, 1, coluna->col_type, (int)tamanho, "\"", NULL,
                                  MDB_BINEXPORT_HEXADECIMAL);
                    free(ole);
                }
            } else {
                mdb_print_col(stdout, valores[i], 1, coluna->col_type, tamanhos[i], "\"", NULL,
                              MDB_BINEXPORT_HEXADECIMAL);
            }
        }
        fputc('\n', stdout);
    }

    for (unsigned int i = 0; i < colunas; ++i) g_free(valores[i]);
    g_free(valores);
    g_free(tamanhos);
    mdb_free_tabledef(tabela);
    mdb_close(mdb);

    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("não foi possível escrever a exportação\n", stderr);
        return 4;
    }
    return 0;
}
