/*
 * compont.cpp: the component catalogue and the selection states.
 *
 * The catalogue is built from [Optional Components] of setup.inf: one heap
 * record per component, linked into a two-level tree (top-level components
 * in file order, each with its children in file order).  A parent must be
 * listed before its children, and a Parent value matches the first
 * component, in walk order, whose name is a prefix of it.
 *
 * Selection: each record holds its installed state, its state by setup type
 * and its state in modify mode; StateOf and StateRef pick the current one
 * from ModeFlags.  Parents follow their children; a change of a parent goes
 * to its children after the dependency checks.
 *
 * Owns CatalogueRoot, BoardComponent and BoardInfPath.
 */
#include "script/compont.h"

#include "control/errors.h"
#include "control/renames.h"
#include "control/svclib.h"
#include "control/text.h"
#include "engine/filecopy.h"
#include "prompts/depend.h"
#include "resources/resource.h"
#include "script/inf.h"
#include "wizard/utils.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

/* The caption of the box for a file that [SourceDisksFiles] does not list. */
static const char UndeclaredFileCaption[] = "File not declared in SourceDiskFiles";

Component* CatalogueRoot = NULL;
Component* BoardComponent = NULL;
char BoardInfPath[PATH_BUFFER];

void ResetCatalogueGlobals(void) {
    CatalogueRoot = NULL;
    BoardComponent = NULL;
    BoardInfPath[0] = '\0';
}

/* The word StateRef hands out for a null component; nobody reads it. */
static int ScratchState;

/* ---- Building ---- */

int BuildCatalogue(const char* path, Component** root) {
    SectionBuffer section;
    char name[NAME_BUFFER];
    int status = InfFileExists(path);

    if (status != STATUS_OK)
        return status;
    status = InfReadSection(path, "Optional Components", &section);
    if (status != STATUS_OK)
        return status;

    int more = InfFirstLine(&section, name, NAME_BUFFER - 1);
    while (more && status == STATUS_OK) {
        Component* component = (Component*)calloc(1, sizeof(Component));
        if (!component) {
            status = ERR_NO_MEMORY;
            break;
        }
        ParseComponent(path, name, component);
        if (component->CopyFiles[0] != '\0')
            ComputeComponentSize(component);
        status = LinkComponent(root, component);
        if (status != STATUS_OK) {
            free(component); /* a component that could not be linked is dropped */
            break;
        }
        more = InfNextLine(&section, name, NAME_BUFFER - 1);
    }
    InfCloseSection(&section);
    return status;
}

/* Reads a component's keys from its own section [name].  Always 0. */
int ParseComponent(const char* path, const char* name, Component* c) {
    int number = 0;

    CopyText(c->Name, sizeof c->Name, name);
    CopyText(c->InfPath, sizeof c->InfPath, path);
    InfGetValue(path, name, "OptionDesc", c->OptionDesc, NAME_BUFFER - 1, NULL);
    CopyText(c->ScriptDesc, sizeof c->ScriptDesc, c->OptionDesc);
    InfGetValue(path, name, "Tip", c->Tip, NAME_BUFFER - 1, NULL);
    InfGetValue(path, name, "Parent", c->Parent, NAME_BUFFER - 1, NULL);
    InfGetValue(path, name, "CopyFiles", c->CopyFiles, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "DelFiles", c->DelFiles, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "UpdateInis", c->UpdateInis, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "ProgramGroups", c->ProgramGroups, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "AddReg", c->AddReg, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "DelReg", c->DelReg, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "Uninstall", c->Uninstall, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, name, "Execute", c->Execute, VALUE_BUFFER - 1, NULL);
    InfGetValueInt(path, name, "Dependency", &number);
    c->Dependency = (DWORD)number;
    number = 0;
    InfGetValueInt(path, name, "Type", &number);
    c->Type = (DWORD)number;
    return STATUS_OK;
}

/* Sums the third field of each file's [SourceDisksFiles] line over the
 * component's copy sections.  A file missing there is named in a message box
 * and counts 0 bytes; the result is always 0. */
int ComputeComponentSize(Component* c) {
    char sectionName[NAME_BUFFER];
    char file[14];
    char value[VALUE_BUFFER];
    long long sum = 0;
    int count = InfCountFields(c->CopyFiles);

    for (int i = 1; i <= count; i++) {
        SectionBuffer section;
        InfGetField(c->CopyFiles, i, sectionName, NAME_BUFFER - 1, NULL);
        if (InfReadSection(c->InfPath, sectionName, &section) != STATUS_OK)
            continue;
        int more = InfFirstLine(&section, file, 13);
        while (more) {
            int bytes = 0;
            InfGetValue(c->InfPath, "SourceDisksFiles", file, value, VALUE_BUFFER - 1, NULL);
            if (InfGetFieldInt(value, 3, &bytes) != STATUS_OK)
                MessageBoxA(NULL, file, UndeclaredFileCaption, MB_OK);
            else
                sum += bytes;
            more = InfNextLine(&section, file, 13);
        }
        InfCloseSection(&section);
    }
    /* The record holds a 32-bit size: a sum beyond it is kept at its limit. */
    if (sum > INT_MAX)
        sum = INT_MAX;
    c->Size = sum < 0 ? 0 : (int)sum;
    return STATUS_OK;
}

/* Adds the board component of the identified board.  With an empty
 * catalogue it becomes the catalogue's root, so that every walk sees it and
 * FreeCatalogue frees it. */
int AddBoardComponent(const char* path, const char* maker, const char* description,
                      const char* secondDescription, const char* installSection, Component* root) {
    char boardText[100];
    int number = 0;
    Component* c = (Component*)calloc(1, sizeof(Component));

    if (!c)
        return ERR_NO_MEMORY;
    c->IsBoard = 1;
    c->Type = 1;
    CopyText(c->InfPath, sizeof c->InfPath, path);
    CopyText(c->OptionDesc, sizeof c->OptionDesc, description);
    CopyText(c->ScriptDesc, sizeof c->ScriptDesc, secondDescription);
    CopyText(c->Maker, sizeof c->Maker, maker);
    CopyText(c->InstallSection, sizeof c->InstallSection, installSection);
    if (LoadStringA(ResourceModule, IDS_BOARD_TIP, c->Tip, sizeof c->Tip) <= 0)
        c->Tip[0] = '\0';

    InfGetValue(path, installSection, "Uninstall", c->Uninstall, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, installSection, "DelFiles", c->DelFiles, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, installSection, "UpdateInis", c->UpdateInis, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, installSection, "ProgramGroups", c->ProgramGroups, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, installSection, "Execute", c->Execute, VALUE_BUFFER - 1, NULL);
    InfGetValue(path, installSection, "CopyFiles", c->CopyFiles, VALUE_BUFFER - 1, NULL);
    InfGetValueInt(path, installSection, "Dependency", &number);
    c->Dependency = (DWORD)number;
    if (c->CopyFiles[0] != '\0')
        ComputeComponentSize(c);

    BoardComponent = c;
    CopyText(BoardInfPath, sizeof BoardInfPath, path);
    int status;
    if (!root) {
        CatalogueRoot = c;
        status = STATUS_OK;
    } else {
        status = LinkComponent(&root, c);
    }
    if (status == STATUS_OK) {
        SvcQueryBoardText(boardText, sizeof boardText);
        *StateRef(c) = STATE_ON;
    }
    return status;
}

/* ---- Tree links ---- */

int LinkComponent(Component** root, Component* c) {
    if (!*root) {
        *root = c;
        return STATUS_OK;
    }
    if (c->Parent[0] != '\0') {
        Component* parent = FindComponent(*root, c->Parent);
        if (!parent)
            return ERR_BAD_PARENT;
        return AddChild(parent, c);
    }
    return AppendSibling(*root, c);
}

/* The first node, in walk order, whose own name (over its own length,
 * without regard to case) begins `name`. */
Component* FindComponent(Component* start, const char* name) {
    for (Component* n = start; n; n = NextInWalk(n)) {
        size_t length = strlen(n->Name);
        if (strlen(name) >= length && CompareNoCase(n->Name, name, length) == 0)
            return n;
    }
    return NULL;
}

int AddChild(Component* parent, Component* c) {
    c->ParentNode = parent;
    if (!parent->FirstChild)
        parent->FirstChild = c;
    else
        AppendSibling(parent->FirstChild, c);
    parent->ChildCount++;
    return STATUS_OK;
}

int AppendSibling(Component* node, Component* c) {
    Component* last = LastSibling(node);
    c->PrevSibling = last;
    last->NextSibling = c;
    return STATUS_OK;
}

Component* LastSibling(Component* node) {
    if (!node)
        return NULL;
    while (node->NextSibling)
        node = node->NextSibling;
    return node;
}

/* First child, else next sibling, else the parent's next sibling: the walk
 * climbs back one level, which covers the two-level catalogue. */
Component* NextInWalk(Component* node) {
    if (!node)
        return NULL;
    if (node->FirstChild)
        return node->FirstChild;
    if (node->NextSibling)
        return node->NextSibling;
    if (node->ParentNode)
        return node->ParentNode->NextSibling;
    return NULL;
}

/* ---- Restart-time deletions ---- */

/* The longest file name a list of files to delete may hold. */
#define DELETE_NAME_LIMIT 13

/* A name that cannot be scheduled whole is said once and left alone: a cut
 * name could be the name of another file, one the run has just installed. */
static void ReportNameTooLong(const char* name) {
    char format[NAME_BUFFER];
    char text[2 * NAME_BUFFER];

    if (LoadStringA(ResourceModule, IDS_DELETE_NAME_TOO_LONG, format, sizeof format) <= 0)
        return;
    FormatText(text, sizeof text, format, name);
    MessageBoxA(NULL, text, ResCaption(IDS_ERROR_CAPTION), MB_OK | MB_ICONEXCLAMATION);
}

/* The full path of file in directory, for a line of [Rename]: a relative
 * directory lies below the product directory.  0 when it does not fit. */
static int DeletePath(const char* directory, const char* file, char* out) {
    char base[PATH_BUFFER];
    char joined[PATH_BUFFER];
    int whole;

    int relative = !(directory[0] == '\\' || (directory[0] != '\0' && directory[1] == ':'));
    if (directory[0] == '\0')
        whole = ConcatPath(joined, ProductDir, file);
    else if (relative)
        whole = ConcatPath(base, ProductDir, directory) && ConcatPath(joined, base, file);
    else
        whole = ConcatPath(joined, directory, file);
    if (!whole)
        return 0;
    return FullRenamePath(joined, out, PATH_BUFFER);
}

/* One pass over the files of the listed copy sections: adds a "NUL=" line
 * for each name that fits, or (reporting) shows each name that does not.
 * The two are separate passes so that no box is shown while the edit of
 * [Rename] is open. */
static void DeleteNamesPass(const char* list, const char* path, int reporting) {
    char sectionName[NAME_BUFFER];
    char directory[PATH_BUFFER];
    char file[NAME_BUFFER];
    char full[PATH_BUFFER];
    char line[PATH_BUFFER + 8];
    int count = InfCountFields(list);

    for (int i = 1; i <= count; i++) {
        SectionBuffer section;
        InfGetField(list, i, sectionName, NAME_BUFFER - 1, NULL);
        if (InfReadSection(path, sectionName, &section) != STATUS_OK)
            continue;
        ResolveDestinationDir(path, sectionName, directory, sizeof directory);
        for (int more = InfFirstLine(&section, file, NAME_BUFFER - 1); more;
             more = InfNextLine(&section, file, NAME_BUFFER - 1)) {
            size_t length = strlen(file);
            while (length > 0 && (file[length - 1] == ' ' || file[length - 1] == '\t'))
                file[--length] = '\0';
            int fits = length <= DELETE_NAME_LIMIT && DeletePath(directory, file, full);
            if (reporting && !fits) {
                ReportNameTooLong(file);
            } else if (!reporting && fits) {
                FormatText(line, sizeof line, "NUL=%s", full);
                AddRenameLine(line);
            }
        }
        InfCloseSection(&section);
    }
}

/* Schedules every file of the listed copy sections for deletion at the next
 * start of Windows ("NUL=dir\file" lines in [Rename], full paths).  A name
 * longer than 13 characters is reported and skipped.  Always 0. */
int ScheduleRestartDeletes(const char* list, const char* path) {
    BeginRenameEdit();
    DeleteNamesPass(list, path, 0);
    EndRenameEdit();
    DeleteNamesPass(list, path, 1);
    return STATUS_OK;
}

/* ---- Removing and freeing ---- */

void RemoveBoardComponents(Component* root) {
    Component* node = root;
    while (node) {
        Component* next = NextInWalk(node);
        if (node->IsBoard) {
            if (node->NextSibling)
                node->NextSibling->PrevSibling = node->PrevSibling;
            if (node->PrevSibling)
                node->PrevSibling->NextSibling = node->NextSibling;
            else if (node->ParentNode)
                node->ParentNode->FirstChild = node->NextSibling;
            if (node == CatalogueRoot)
                CatalogueRoot = node->NextSibling;
            if (node == BoardComponent)
                BoardComponent = NULL;
            free(node);
        }
        node = next;
    }
}

/* The last node of the chain, descending into the last child while it has
 * children. */
static Component* LastLeaf(Component* node) {
    node = LastSibling(node);
    while (node->FirstChild)
        node = LastSibling(node->FirstChild);
    return node;
}

/* Frees children before parents and later siblings before earlier ones. */
int FreeCatalogue(Component** root) {
    if (!root)
        return ERR_NO_CATALOGUE;
    while (*root) {
        Component* leaf = LastLeaf(*root);
        if (leaf->PrevSibling)
            leaf->PrevSibling->NextSibling = NULL;
        else if (leaf->ParentNode)
            leaf->ParentNode->FirstChild = NULL;
        if (leaf == *root)
            *root = NULL;
        if (leaf == BoardComponent)
            BoardComponent = NULL;
        free(leaf);
    }
    return STATUS_OK;
}

/* ---- Selection states ---- */

/* Modify mode takes its states over from the installed states once. */
static void EnterModify(Component* c) {
    if (!c->ModifyInit) {
        c->ModifyInit = 1;
        c->ModifyState = c->InstalledState;
    }
}

int StateOf(Component* c) {
    if (!c)
        return STATE_OFF;
    if (ModeFlags & MODE_MODIFY) {
        EnterModify(c);
        return c->ModifyState;
    }
    if (ModeFlags & MODE_TYPES)
        return c->TypeState;
    return c->InstalledState;
}

/* With only reinstall or remove chosen, writes go to the type state while
 * StateOf still reads the installed state. */
int* StateRef(Component* c) {
    if (!c)
        return &ScratchState;
    if (ModeFlags & MODE_MODIFY) {
        EnterModify(c);
        return &c->ModifyState;
    }
    if (ModeFlags & (MODE_TYPES | MODE_REINSTALL | MODE_REMOVE))
        return &c->TypeState;
    c->ModifyInit = 0;
    return &c->InstalledState;
}

int CountSelected(Component* first) {
    int count = 0;
    for (Component* n = first; n; n = n->NextSibling)
        if (StateOf(n) == STATE_ON)
            count++;
    return count;
}

int AnyPartial(Component* first) {
    for (Component* n = first; n; n = n->NextSibling)
        if (StateOf(n) == STATE_PARTIAL)
            return 1;
    return 0;
}

void UpdateAncestors(Component* c) {
    int partial = 0;
    for (Component* p = c->ParentNode; p; p = p->ParentNode) {
        p->SelectedChildren = CountSelected(p->FirstChild);
        if (p->SelectedChildren == 0)
            partial = AnyPartial(p->FirstChild);
        int* state = StateRef(p);
        if (p->SelectedChildren == 0 && !partial)
            *state = STATE_OFF;
        else if (p->SelectedChildren < p->ChildCount || partial)
            *state = STATE_PARTIAL;
        else
            *state = STATE_ON;
    }
}

/* The next descendant of top in walk order, or null at the end. */
static Component* NextBelow(Component* top, Component* node) {
    if (node->FirstChild)
        return node->FirstChild;
    if (node->NextSibling)
        return node->NextSibling;
    if (node->ParentNode == top || !node->ParentNode)
        return NULL;
    return node->ParentNode->NextSibling;
}

void SelectSubtree(Component* top, int state) {
    for (Component* d = top->FirstChild; d; d = NextBelow(top, d)) {
        int marked;
        if (state == STATE_ON)
            marked = FindRequiredOutside(d->Dependency, state, top, CatalogueRoot);
        else
            marked = FindDependentsOutside(d->Type, state, top, CatalogueRoot);

        int goAhead = 1;
        if (marked) {
            DependentsRequest request;
            request.state = state;
            request.component = state == STATE_ON ? d : top;
            request.root = CatalogueRoot;
            goAhead = ConfirmDependents(NULL, &request) == IDYES;
        }
        if (goAhead) {
            *StateRef(d) = state;
            AddSizeToAncestors(top, d, state == STATE_ON ? d->Size : -d->Size);
        }
        d->SelectedChildren = state == STATE_ON ? d->ChildCount : 0;
    }
}

/* Adds delta to the sizes from the component's parent up to top; a size
 * stays within 0 and the 32-bit limit, as ComputeComponentSize keeps it. */
void AddSizeToAncestors(Component* top, Component* c, int delta) {
    Component* stop = top ? top->ParentNode : NULL;
    for (Component* p = c->ParentNode; p && p != stop; p = p->ParentNode) {
        long long size = (long long)p->Size + delta;
        if (size > INT_MAX)
            size = INT_MAX;
        p->Size = size < 0 ? 0 : (int)size;
    }
}

Component* FirstSibling(Component* c) {
    if (!c)
        return NULL;
    while (c->PrevSibling)
        c = c->PrevSibling;
    return c;
}

void SelectBoardComponents(Component* root) {
    for (Component* n = root; n; n = NextInWalk(n))
        if (n->IsBoard)
            *StateRef(n) = STATE_ON;
}

void SelectAll(Component* root) {
    for (Component* n = root; n; n = NextInWalk(n))
        *StateRef(n) = STATE_ON;
}
