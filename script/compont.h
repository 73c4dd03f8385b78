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

/* Empties the catalogue's globals (the tree is freed before, by FreeCatalogue). */
void ResetCatalogueGlobals(void);

/* ---- Catalogue (script/compont.cpp) ---- */

/* Makes a record for each line of [Optional Components] and links it into
 * *root in file order; 0, ERR_FILE_MISSING when the script does not exist,
 * or ERR_BAD_PARENT / ERR_NO_MEMORY, which stop the building. */
int BuildCatalogue(const char* path, Component** root);
/* Fills the record from the component's own section [name]: descriptions,
 * tip, parent, the list keys, Dependency and Type.  Always 0. */
int ParseComponent(const char* path, const char* name, Component* component);
/* Adds the record of the identified board (its tip is string 301, its
 * state on) and makes it BoardComponent; with no root it becomes
 * CatalogueRoot.  0, ERR_NO_MEMORY or LinkComponent's status. */
int AddBoardComponent(const char* path, const char* maker, const char* description,
                      const char* secondDescription, const char* installSection, Component* root);
/* Links the record as a child of the component its Parent names, else as
 * the last top-level sibling; an empty tree takes it as its root.  0, or
 * ERR_BAD_PARENT when Parent names no component already linked. */
int LinkComponent(Component** root, Component* component);
/* The first component, in walk order from start, whose name is a prefix of
 * `name` (without regard to case); null when there is none. */
Component* FindComponent(Component* start, const char* name);
/* Makes the record the parent's last child; always 0. */
int AddChild(Component* parent, Component* component);
/* Makes the record the last sibling of node's chain; always 0. */
int AppendSibling(Component* node, Component* component);
/* The last component of node's sibling chain; null for null. */
Component* LastSibling(Component* node);
/* The component after node in walk order (first child, next sibling, the
 * parent's next sibling); null at the end. */
Component* NextInWalk(Component* node);
/* Sets the component's Size to the bytes its copy sections' files take by
 * [SourceDisksFiles] (a file missing there is named in a box and counts 0);
 * always 0. */
int ComputeComponentSize(Component* component);
/* Schedules the files of the listed copy sections for deletion at the next
 * start of Windows ("NUL=" lines in [Rename] of wininit.ini); always 0. */
int ScheduleRestartDeletes(const char* list, const char* path);
/* Unlinks and frees every board component of the tree, clearing
 * BoardComponent and moving CatalogueRoot on when they pointed at one. */
void RemoveBoardComponents(Component* root);
/* Frees the whole tree and empties *root (and BoardComponent); 0, or
 * ERR_NO_CATALOGUE for a null root pointer. */
int FreeCatalogue(Component** root);

/* ---- Selection (script/compont.cpp) ---- */

/* The component's current state: its modify state in modify mode (taken
 * over from the installed state on first use), its type state once a type
 * is chosen, else its installed state; STATE_OFF for null. */
int StateOf(Component* component);
/* The state a change is written to: as StateOf, but with reinstall or
 * remove chosen the type state (StateOf still reads the installed one). */
int* StateRef(Component* component);
/* Sets each ancestor's count of selected children and its state (on, off,
 * or partial when some children, or a partial one, are selected). */
void UpdateAncestors(Component* component);
/* Gives every descendant of top the state, unless the user keeps one back
 * in the dependents dialog; sizes of the ancestors up to top follow. */
void SelectSubtree(Component* top, int state);
/* Adds delta to the sizes of the component's ancestors up to top, each kept
 * within 0 and INT_MAX. */
void AddSizeToAncestors(Component* top, Component* component, int delta);
/* The number of components of the chain from first that are on. */
int CountSelected(Component* first);
/* 1 when a component of the chain from first is partly selected. */
int AnyPartial(Component* first);
/* The first component of the chain the component stands in; null for null. */
Component* FirstSibling(Component* component);
/* Turns every board component of the tree on. */
void SelectBoardComponents(Component* root);
/* Turns every component of the tree on. */
void SelectAll(Component* root);

#endif /* SETUP_COMPONT_H */
