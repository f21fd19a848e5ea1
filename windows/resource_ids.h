/* Identifiers of korvane.exe's resources, shared by korvane.rc and the code that loads them. */
#ifndef KORVANE_WINDOWS_RESOURCE_IDS_H
#define KORVANE_WINDOWS_RESOURCE_IDS_H

/* The application icon: LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(KORVANE_ICON)). */
#define KORVANE_ICON 1

#endif
