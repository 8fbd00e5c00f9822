// The bookmark browser.
#pragma once

// Opened when the program starts without arguments; returns when the user
// left it, logged in or not.
void open_bookmark_browser_at_start();
