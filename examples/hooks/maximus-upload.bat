@echo off
rem The upload check of Maximus, which judges an upload by whether its file is still
rem there once the check has run: set QUARANTINE in TARNWICK.CFG, so that a duplicate is
rem moved out of the upload folder. Takes the upload as Maximus names it: its full path
rem as one argument, or its folder and its name as two. The rest is TARNWICK-HOOK.BAT's,
rem which must stand beside this file.
setlocal
if not "%~2"=="" (call "%~dp0wwiv-upload.bat" "%~1" "%~2") else (call "%~dp0tarnwick-hook.bat" "%~1")
exit /b %ERRORLEVEL%
