@echo off
echo Hello from the Zepora demo!
