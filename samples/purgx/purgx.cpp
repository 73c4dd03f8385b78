/*
 * purgx.cpp: PURGXKV.EXE, a stand-in for the removal tool that the setup
 * program runs before it removes the product.
 *
 *     PURGXKV.EXE [/s] [FILE ...]
 *
 * Records its start in the run log (runlog.h), then deletes each FILE given
 * (a Windows path, relative to its current directory, quoted when it holds
 * blanks) and logs "PURGXKV.EXE deleted FILE" or "PURGXKV.EXE kept FILE"
 * for one it could not delete.  Words starting with '/' are switches and
 * are ignored.  Exit code 0, or 1 when some file could not be deleted.
 */
#include "../runlog/runlog.h"

/* Copies the next word of `*line` (blanks separate words, double quotes
 * group them) into `word`; FALSE when none is left. */
static BOOL NextWord(const char** line, char* word, int size) {
    const char* at = *line;
    int length = 0;
    BOOL quoted = FALSE;

    while (*at == ' ' || *at == '\t')
        at++;
    if (!*at)
        return FALSE;
    for (; *at && (quoted || (*at != ' ' && *at != '\t')); at++) {
        if (*at == '"')
            quoted = !quoted;
        else if (length < size - 1)
            word[length++] = *at;
    }
    word[length] = '\0';
    *line = at;
    return TRUE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
    char word[MAX_PATH];
    char line[MAX_PATH + 64];
    const char* at = arguments ? arguments : "";
    int result = 0;

    (void)instance;
    (void)previous;
    (void)show;
    LogStart("PURGXKV.EXE", arguments);
    while (NextWord(&at, word, sizeof word)) {
        if (word[0] == '/')
            continue;
        if (DeleteFileA(word)) {
            wsprintfA(line, "PURGXKV.EXE deleted %s", word);
        } else {
            wsprintfA(line, "PURGXKV.EXE kept %s", word);
            result = 1;
        }
        AppendRunLog(line);
    }
    return result;
}
