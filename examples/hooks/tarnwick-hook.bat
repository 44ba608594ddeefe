@echo off
rem Checks one upload, for a board host that runs a command on each upload as it
rem arrives and reads its exit status (Synchronet, Mystic):
rem
rem     C:\BBS\TARNWICK\TARNWICK-HOOK.BAT %f
rem
rem tarnwick reads TARNWICK.CFG in the current folder, and a host runs its commands from
rem a folder of its own, so this changes to the board's folder first: %TARNWICK_DIR%, or
rem else the folder that holds this file. The upload's name is made a full path before
rem that. The screen's lines are dropped; standard error is the host's.
rem
rem ERRORLEVEL, tarnwick's own: 0 the upload is not listed yet, 3 it is, 1 the check could
rem not run (0 instead with HOOK_FAILURE ACCEPT in TARNWICK.CFG), 2 no upload was named.
setlocal
if "%~1"=="" exit /b 2
set "UPLOAD=%~f1"
if not defined TARNWICK set "TARNWICK=tarnwick"
if not defined TARNWICK_DIR set "TARNWICK_DIR=%~dp0"
if not exist "%TARNWICK_DIR%\." exit /b 1
cd /d "%TARNWICK_DIR%"
"%TARNWICK%" -F "%UPLOAD%" >NUL
exit /b %ERRORLEVEL%
