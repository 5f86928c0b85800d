@echo off
rem The station window: several KORVEL programmers updated at once, a row each. Started with
rem a double click; it lists the ports Windows knows, and Update all starts them.
start "" "%~dp0firmware_updater.exe" --station
