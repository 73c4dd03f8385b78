/*
 * compont.h: the component catalogue and the selection states.
 *
 * Each section named in [Optional Components] of setup.inf becomes one
 * Component record; the records form a two-level tree (top-level components
 * and their children) rooted at CatalogueRoot.  Every component carries three
 * selection states (installed, by setup type, in modify mode); which one is
 * current depends on ModeFlags, through StateOf and StateRef.
 */
#ifndef SETUP_COMPONT_H
#define SETUP_COMPONT_H

#include "control/globals.h"

#include <windows.h>

/* Selection states. */
#define STATE_OFF 0
#define STATE_ON 1
#define STATE_PARTIAL 2

typedef struct Component Component;

struct Component {
    int Marked;       /* listed by the dependency checks */
    int IsBoard;      /* 1 for a board component */
    RECT CheckRect;   /* where the check square was last drawn */
    DWORD Type;       /* "Type": the kinds this component is */
    DWORD Dependency; /* "Dependency": the kinds it needs */
    int ModifyState;  /* selection in modify mode */
    int TypeState;    /* selection once a type, reinstall or removal is chosen */
    int ModifyInit;   /* ModifyState was taken over from InstalledState */
    int InstalledState;
    char Name[NAME_BUFFER];
    char OptionDesc[NAME_BUFFER];
    char ScriptDesc[NAME_BUFFER];
    char Tip[NAME_BUFFER];
    char Parent[NAME_BUFFER];
    char CopyFiles[VALUE_BUFFER];
    char DelFiles[VALUE_BUFFER];
    char UpdateInis[VALUE_BUFFER];
    char ProgramGroups[VALUE_BUFFER];
    char AddReg[VALUE_BUFFER];
    char Execute[VALUE_BUFFER];
    char DelReg[VALUE_BUFFER];
    char Uninstall[VALUE_BUFFER];
    char InfPath[PATH_BUFFER];
    char Maker[NAME_BUFFER];          /* board component only */
    char InstallSection[NAME_BUFFER]; /* board component only */
    int Size; /* bytes of its files; for a parent, of its selected children */
    int SelectedChildren;
    int ChildCount;
    Component* FirstChild;
    Component* PrevSibling;
    Component* NextSibling;
    Component* ParentNode;
};

extern Component* CatalogueRoot;
extern Component* BoardComponent;
extern char BoardInfPath[PATH_BUFFER];

/* ---- Catalogue (script/compont.cpp) ---- */

int BuildCatalogue(const char* path, Component** root);
int ParseComponent(const char* path, const char* name, Component* component);
int AddBoardComponent(const char* path, const char* maker, const char* description,
                      const char* secondDescription, const char* installSection, Component* root);
int LinkComponent(Component** root, Component* component);
Component* FindComponent(Component* start, const char* name);
int AddChild(Component* parent, Component* component);
int AppendSibling(Component* node, Component* component);
Component* LastSibling(Component* node);
Component* NextInWalk(Component* node);
int ComputeComponentSize(Component* component);
int ScheduleRestartDeletes(const char* list, const char* path);
void RemoveBoardComponents(Component* root);
int FreeCatalogue(Component** root);

/* ---- Selection (script/compont.cpp) ---- */

int StateOf(Component* component);
int* StateRef(Component* component);
void UpdateAncestors(Component* component);
void SelectSubtree(Component* top, int state);
void AddSizeToAncestors(Component* top, Component* component, int delta);
int CountSelected(Component* first);
int AnyPartial(Component* first);
Component* FirstSibling(Component* component);
void SelectBoardComponents(Component* root);
void SelectAll(Component* root);

#endif /* SETUP_COMPONT_H */
