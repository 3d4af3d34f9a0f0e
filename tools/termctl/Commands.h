/*
 * Declares the functions that carry out termctl's commands, all with the signature that
 * Command::run points to, so that a Command can hold any of them. The Arguments come in by
 * reference because taking a word out changes them.
 */
#pragma once

#include "CommandLine.h"

namespace termctl {

int RunRegistry(Arguments& arguments);
int RunBacklight(Arguments& arguments);
int RunWave(Arguments& arguments);
int RunKey(Arguments& arguments);
int RunModem(Arguments& arguments);
int RunSdCard(Arguments& arguments);
int RunLauncher(Arguments& arguments);

int RunRun(Arguments& arguments);
int RunPs(Arguments& arguments);
int RunMemory(Arguments& arguments);

int RunPeer(Arguments& arguments);
int RunFind(Arguments& arguments);
int RunPost(Arguments& arguments);
int RunSend(Arguments& arguments);
int RunCopyData(Arguments& arguments);
int RunBroadcast(Arguments& arguments);
int RunRaw(Arguments& arguments);

int RunTap(Arguments& arguments);
int RunPress(Arguments& arguments);
int RunRelease(Arguments& arguments);
int RunMessageBox(Arguments& arguments);
int RunScreenshot(Arguments& arguments);

}
