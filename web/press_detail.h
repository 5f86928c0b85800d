#pragma once
// The detail line under the status line after a press: what the last failure means and what to
// do, in the words every front end uses.

#include "update/update_procedure.h"
#include "web/page_front_end.h"

// Puts the line on the page (empty: the line is hidden) for the press that just ended.
void ShowPressDetail(const SPressOutcome& outcome, const CPageFrontEnd& press);
