/*
 * hardware.cpp: the board page (template 2), where the display board is
 * identified.
 *
 * On Next the setup services library describes the installed adapter and
 * the [Mfg] lines of setup.inf are walked until one names this board; that
 * line becomes the board component.  A board name given with "/s" replaces
 * the adapter test by a whole-name comparison.  A first installation ends
 * when no board matches.
 *
 * Owns no globals; writes the board bits of ModeFlags.
 */
#include "board/hardware.h"

#include "wizard/pages.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/svclib.h"
#include "control/text.h"
#include "resources/resource.h"
#include "script/compont.h"
#include "script/inf.h"
#include "wizard/utils.h"

#include <string.h>

static const char BoardMaker[] = "Korvex Systems";

/* Adapter keys that must all be in the adapter's name, and the line keys
 * that must then all be in the model's name.  The first row whose adapter
 * keys are all present decides; order matters ("8000 PRO" before "8000"). */
static const struct BoardRule {
    const char* adapter[3];
    const char* line[3];
} BoardRules[] = {
    {{"APEX"}, {"APEX"}},
    {{"SWIFTLINE"}, {"SWIFTLINE"}},
    {{"PHANTOM SE"}, {"PHANTOM SE"}},
    {{"PHANTOM II", "S660"}, {"PHANTOM II", "S660"}},
    {{"3D", "PHANTOM", "7000"}, {"3D", "PHANTOM", "7000"}},
    {{"3D", "PHANTOM", "8000 PRO"}, {"3D", "PHANTOM", "8000 PRO"}},
    {{"3D", "PHANTOM", "8000"}, {"3D", "PHANTOM", "8000"}},
    {{"3D", "PHANTOM", "9000"}, {"3D", "PHANTOM", "9000"}},
    {{"VIDEO", "PHANTOM64", "8001"}, {"VIDEO", "PHANTOM", "8001"}},
};

static void UpperCopy(char* out, size_t size, const char* text) {
    CopyText(out, size, text);
    for (char* p = out; *p; p++)
        if (*p >= 'a' && *p <= 'z')
            *p = (char)(*p - 'a' + 'A');
}

static void TrimTrailingBlanks(char* text) {
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
}

static int ContainsAll(const char* text, const char* const keys[3]) {
    for (int i = 0; i < 3 && keys[i]; i++)
        if (!strstr(text, keys[i]))
            return 0;
    return 1;
}

/* 1 when the model name names the installed board. */
int IsBoardLine(const char* modelName, const char* adapterName) {
    char line[NAME_BUFFER];
    char adapter[NAME_BUFFER];

    UpperCopy(line, sizeof line, modelName);
    if (BoardOverride[0] != '\0') {
        char wanted[NAME_BUFFER];
        UpperCopy(wanted, sizeof wanted, BoardOverride);
        return strcmp(line, wanted) == 0;
    }
    UpperCopy(adapter, sizeof adapter, adapterName);
    if (strstr(line, "RAVEN V550"))
        return 1;
    for (size_t i = 0; i < sizeof BoardRules / sizeof BoardRules[0]; i++)
        if (ContainsAll(adapter, BoardRules[i].adapter))
            return ContainsAll(line, BoardRules[i].line);
    return strstr(line, "64") && strstr(line, "PHANTOM") && strstr(line, "SERIES");
}

/* Walks [Mfg] for the installed board and adds its board component;
 * sets MODE_BOARD_FOUND or MODE_BOARD_MISSING. */
void IdentifyBoard(HWND page) {
    char provider[NAME_BUFFER + 1];
    char models[NAME_BUFFER + 1];
    char adapter[NAME_BUFFER];
    char line[INF_LINE_LIMIT + 1];
    char model[NAME_BUFFER + 1];
    char installSection[NAME_BUFFER + 1];
    SectionBuffer section;
    HWND progress = GetDlgItem(page, IDC_BOARD_PROGRESS);
    int found = 0;
    int status = STATUS_OK;

    ShowWindow(progress, SW_SHOW);
    ShowWindow(GetDlgItem(page, IDC_BOARD_SEARCHING), SW_SHOW);
    memset(provider, 0, sizeof provider);
    memset(models, 0, sizeof models);
    memset(adapter, 0, sizeof adapter);
    ReadProvider(SetupInfPath, provider, sizeof provider);
    GetModelsSection(SetupInfPath, provider, models, sizeof models);
    SvcGetAdapterName(adapter, sizeof adapter);
    adapter[sizeof adapter - 1] = '\0';

    InfReadSection(SetupInfPath, "Mfg", &section);
    int count = InfCountLines(&section);
    SendMessageA(progress, PBM_SETRANGE, 0, MAKELPARAM(0, count & 0xFFFF));
    int position = 0;
    int more = InfFirstLine(&section, line, INF_LINE_LIMIT);
    while (more && !found && status == STATUS_OK) {
        InfCopyKey(line, model, NAME_BUFFER);
        if (IsBoardLine(model, adapter)) {
            found = 1;
            position = count;
            /* The blanks before '=' belong to the key for the name test
             * above only: the model's name, which becomes the board's
             * description, a registry key and the driver's name, has none. */
            TrimTrailingBlanks(model);
            installSection[0] = '\0';
            ReadInfFirstField(SetupInfPath, models, model, installSection, sizeof installSection);
            status = AddBoardComponent(SetupInfPath, BoardMaker, model, model, installSection,
                                       CatalogueRoot);
        } else {
            more = InfNextLine(&section, line, INF_LINE_LIMIT);
            position++;
        }
        SendMessageA(progress, PBM_SETPOS, (WPARAM)position, 0);
    }
    ModeFlags &= ~(DWORD)(MODE_BOARD_FOUND | MODE_BOARD_MISSING);
    ModeFlags |= found ? MODE_BOARD_FOUND : MODE_BOARD_MISSING;
    InfCloseSection(&section);
}

static void ShowBoardTexts(HWND page) {
    SetDlgItemTextA(page, IDC_BOARD_INTRO, ResText(IDS_BOARD_INTRO));
    SetDlgItemTextA(page, IDC_BOARD_HINT, ResText(IDS_BOARD_HINT));
    SetDlgItemTextA(page, IDC_BOARD_SEARCHING, ResText(IDS_BOARD_SEARCHING));
}

static INT_PTR BoardNotify(HWND page, UINT code) {
    if (code == PSN_SETACTIVE) {
        SetWizardButtons(page);
        RemoveBoardComponents(CatalogueRoot);
        CurrentPageWindow = page;
    } else if (code == PSN_WIZNEXT) {
        IdentifyBoard(page);
        if ((ModeFlags & MODE_BOARD_MISSING) && (ModeFlags & MODE_FIRST_INSTALL)) {
            MessageBoxA(page, ResText(IDS_NO_BOARD), ResCaption(IDS_NO_BOARD_CAPTION), MB_OK);
            EndWizard(page);
        }
    }
    return 1;
}

INT_PTR CALLBACK BoardPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        ShowBoardTexts(page);
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_SHOWWINDOW:
        ShowWindow(GetDlgItem(page, IDC_BOARD_PROGRESS), SW_HIDE);
        ShowWindow(GetDlgItem(page, IDC_BOARD_SEARCHING), SW_HIDE);
        return SharedPageMessage(page, message, wParam, lParam, 1);
    case WM_NOTIFY:
        return BoardNotify(page, ((NMHDR*)lParam)->code);
    default:
        return SharedPageMessage(page, message, wParam, lParam, 1);
    }
}
