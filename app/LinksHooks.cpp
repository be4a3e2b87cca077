/*
 * Makes the Links command reachable through the shared hook table.
 */
#include "app/LinksHooks.h"

#include "app/CommandHooks.h"
#include "exchange/links/manager/LinksDialog.h"

void InstallLinksCommand()
{
    AppCommandHooks().linksCommand = &LinksCommand;
    InstallLinksDialog();
}
