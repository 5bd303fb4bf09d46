<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>AlarmNotifier</name>
    <message>
        <source>Alarm temperatury</source>
        <translation>Temperature alarm</translation>
    </message>
    <message>
        <source>Koniec alarmu temperatury</source>
        <translation>Temperature alarm over</translation>
    </message>
    <message>
        <source>Temperatura: %1 °C</source>
        <translation>Temperature: %1 °C</translation>
    </message>
    <message>
        <source>Alarm pH</source>
        <translation>pH alarm</translation>
    </message>
    <message>
        <source>Koniec alarmu pH</source>
        <translation>pH alarm over</translation>
    </message>
    <message>
        <source>Czas sterownika: </source>
        <translation>Controller time: </translation>
    </message>
    <message>
        <source>Monitor pracy KELVOR II</source>
        <translation>KELVOR II Monitor</translation>
    </message>
</context>
<context>
    <name>BrokerDialog</name>
    <message>
        <source>mqtt://serwer:1883</source>
        <translation>mqtt://server:1883</translation>
    </message>
    <message>
        <source>Plik, którego pierwszy wiersz jest hasłem; bez niego hasło jest brane ze zmiennej KELVOR_MQTT_PASSWORD</source>
        <translation>A file whose first line is the password; without it the password is taken from the variable KELVOR_MQTT_PASSWORD</translation>
    </message>
    <message>
        <source>Wybierz…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Serwer MQTT:</source>
        <translation>MQTT broker:</translation>
    </message>
    <message>
        <source>Użytkownik:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Plik z hasłem:</source>
        <translation>Password file:</translation>
    </message>
    <message>
        <source>Hasło nie jest zapisywane w ustawieniach programu.</source>
        <translation>The password is not stored in the program&apos;s settings.</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nie wybrano serwera: strzałki portu pokazują tylko porty tego komputera.</source>
        <translation>No broker chosen: the port arrows show only this computer&apos;s ports.</translation>
    </message>
    <message>
        <source>Na serwerze nie ogłasza się teraz żaden sterownik.</source>
        <translation>No controller is announced on the broker now.</translation>
    </message>
    <message>
        <source>Sterowniki na serwerze: %1.</source>
        <translation>Controllers on the broker: %1.</translation>
    </message>
    <message>
        <source>Plik z hasłem</source>
        <translation>Password file</translation>
    </message>
    <message>
        <source>Zdalne sterowniki</source>
        <translation>Remote controllers</translation>
    </message>
    <message>
        <source>Pierwszy poziom tematów usługi, jak jej opcja --base-topic</source>
        <translation>The first level of the service&apos;s topics, as its option --base-topic</translation>
    </message>
    <message>
        <source>Temat bazowy:</source>
        <translation>Base topic:</translation>
    </message>
    <message>
        <source>Temat bazowy to poziomy rozdzielone znakiem /, bez + i #, bez pustego poziomu, najwyżej %1 znaków.</source>
        <translation>The base topic is levels separated by /, without + and #, without an empty level, at most %1 characters.</translation>
    </message>
</context>
<context>
    <name>BrokerSettings</name>
    <message>
        <source>Adres serwera MQTT ma postać mqtt://HOST[:PORT] albo mqtts://HOST[:PORT].</source>
        <translation>The MQTT broker&apos;s address reads mqtt://HOST[:PORT] or mqtts://HOST[:PORT].</translation>
    </message>
    <message>
        <source>Nie można odczytać pliku z hasłem %1: %2</source>
        <translation>Cannot read the password file %1: %2</translation>
    </message>
    <message>
        <source>Plik z hasłem %1 nie zawiera hasła w pierwszym wierszu (najwyżej %2 bajtów).</source>
        <translation>The password file %1 holds no password in its first line (at most %2 bytes).</translation>
    </message>
</context>
<context>
    <name>ChartWindow</name>
    <message>
        <source>1 godzina</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>1 dzień</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>1 tydzień</source>
        <translation>1 week</translation>
    </message>
    <message>
        <source>Wszystko</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Wykres</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Temperatura [°C]</source>
        <translation>Temperature [°C]</translation>
    </message>
    <message>
        <source>Czas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Kółko: powiększenie, przeciągnięcie: wybór obszaru, prawy przycisk: przesuwanie</source>
        <translation>Wheel: zoom, drag: select an area, right button: pan</translation>
    </message>
    <message>
        <source>Resetuj widok</source>
        <translation>Reset view</translation>
    </message>
    <message>
        <source>Pomiary: %1</source>
        <translation>Readings: %1</translation>
    </message>
    <message>
        <source>. Pominięte pliki (nie można ich odczytać): </source>
        <translation>. Skipped files (unreadable): </translation>
    </message>
    <message>
        <source>   temperatura %1 °C   pH %2</source>
        <translation>   temperature %1 °C   pH %2</translation>
    </message>
    <message>
        <source>   alarm</source>
        <translation>   alarm</translation>
    </message>
    <message>
        <source>Wczytywanie historii z usługi…</source>
        <translation>Loading the history from the service…</translation>
    </message>
    <message>
        <source>Historia z usługi niedostępna: %1</source>
        <translation>History from the service unavailable: %1</translation>
    </message>
    <message>
        <source> (razem %1)</source>
        <translation> (%1 in all)</translation>
    </message>
</context>
<context>
    <name>ControllerSession</name>
    <message>
        <source>Sterownik przerwał przesyłanie ustawień. Żadne ustawienie nie zostało zmienione, spróbuj odczytać ponownie.</source>
        <translation>The controller stopped sending its settings. No setting was changed; try reading again.</translation>
    </message>
    <message>
        <source>Odpowiedź sterownika nie jest zapisem ustawień (wiersz %1). Żadne ustawienie nie zostało zmienione, spróbuj odczytać ponownie.</source>
        <translation>The controller&apos;s answer is not its settings (line %1). No setting was changed; try reading again.</translation>
    </message>
    <message>
        <source>Niepoprawny czas: %1. Godzina musi być mniejsza od 24, minuty i sekundy mniejsze od 60.</source>
        <translation>Invalid time: %1. The hour must be less than 24, minutes and seconds less than 60.</translation>
    </message>
</context>
<context>
    <name>FileHandlers</name>
    <message>
        <source>Pliki ustawień Kelvor2 (*.kvr)</source>
        <translation>Kelvor2 settings files (*.kvr)</translation>
    </message>
    <message>
        <source>All files (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Plik %1 nie zawiera żadnych ustawień. Ustawienia w oknie nie zostały zmienione.</source>
        <translation>File %1 holds no settings. The settings in the window were not changed.</translation>
    </message>
</context>
<context>
    <name>HistoryRecorder</name>
    <message>
        <source>Nie udało się zapisać ustawień w historii (%1): %2</source>
        <translation>Could not keep the settings in the history (%1): %2</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>wysłane do sterownika</source>
        <translation>sent to the controller</translation>
    </message>
    <message>
        <source>odczytane ze sterownika</source>
        <translation>read from the controller</translation>
    </message>
    <message>
        <source>przy zamknięciu programu</source>
        <translation>at program close</translation>
    </message>
    <message>
        <source>Historia ustawień</source>
        <translation>Settings history</translation>
    </message>
    <message>
        <source> Zachowane ustawienia </source>
        <translation> Kept settings </translation>
    </message>
    <message>
        <source> Różnice z ustawieniami w oknie </source>
        <translation> Differences from the window </translation>
    </message>
    <message>
        <source>Wczytaj</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Wczytaj wybrane ustawienia do okna</source>
        <translation>Load the selected settings into the window</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Historia jest pusta.</source>
        <translation>The history is empty.</translation>
    </message>
    <message>
        <source>Takie same jak ustawienia w oknie.</source>
        <translation>Same as the settings in the window.</translation>
    </message>
    <message>
        <source>Zachowane -&gt; w oknie:</source>
        <translation>Kept -&gt; in the window:</translation>
    </message>
    <message>
        <source>Nie można odczytać tych ustawień.</source>
        <translation>These settings cannot be read.</translation>
    </message>
    <message>
        <source>Bez przypisanego sterownika</source>
        <translation>No controller assigned</translation>
    </message>
    <message>
        <source>Sterownik %1</source>
        <translation>Controller %1</translation>
    </message>
</context>
<context>
    <name>Interlocks</name>
    <message>
        <source> 8. Lampa UV </source>
        <translation> 8. UV lamp </translation>
    </message>
    <message>
        <source> 9. Auto-Dolewka </source>
        <translation> 9. Auto top-off </translation>
    </message>
    <message>
        <source> 10. Filtr </source>
        <translation> 10. Filter </translation>
    </message>
    <message>
        <source>nie</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>pon</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>wto</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>sro</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>czw</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>pia</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>sob</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>MIN. obroty wiatraka</source>
        <translation>MIN. fan speed</translation>
    </message>
    <message>
        <source>Obroty wiatraka CYKL</source>
        <translation>Fan speed CYCLE</translation>
    </message>
    <message>
        <source>wyłącz</source>
        <translation>switch off</translation>
    </message>
    <message>
        <source>włącz</source>
        <translation>switch on</translation>
    </message>
    <message>
        <source>Wylącz od...............do</source>
        <translation>Off from..............to</translation>
    </message>
    <message>
        <source>Wlącz od................do</source>
        <translation>On from................to</translation>
    </message>
</context>
<context>
    <name>Layout</name>
    <message>
        <source>GG:MM:SS - wpisuj jako liczbę np 123000-&gt; 12:30:00</source>
        <translation>HH:MM:SS - type it as a number, e.g. 123000 -&gt; 12:30:00</translation>
    </message>
    <message>
        <source>GG:MM:SS - wpisuj jako liczbę np 123515 -&gt; 12:35:15</source>
        <translation>HH:MM:SS - type it as a number, e.g. 123515 -&gt; 12:35:15</translation>
    </message>
    <message>
        <source>Czas załączenia - nie godzina!</source>
        <translation>How long it runs - not a time of day!</translation>
    </message>
    <message>
        <source>Czas wyłączenia - nie godzina!</source>
        <translation>How long it pauses - not a time of day!</translation>
    </message>
    <message>
        <source>Niższy numer</source>
        <translation>Lower number</translation>
    </message>
    <message>
        <source>Wybierz port do którego podłączony jest KELVOR II</source>
        <translation>Choose the port KELVOR II is connected to</translation>
    </message>
    <message>
        <source>Wyższy numer</source>
        <translation>Higher number</translation>
    </message>
    <message>
        <source>Połącz z KELVOR 2</source>
        <translation>Connect to KELVOR 2</translation>
    </message>
    <message>
        <source> Panel sterowania </source>
        <translation> Control panel </translation>
    </message>
    <message>
        <source>Plik konfiguracji</source>
        <translation>Settings file</translation>
    </message>
    <message>
        <source>Czas komputera, aby ustawić ręczne czas sterownika kliknij 2 razy lewym myszki</source>
        <translation>The PC&apos;s time; double-click with the left button to set the controller&apos;s clock by hand</translation>
    </message>
    <message>
        <source>Czas PC, aby ustawić ręczne czas KELVOR II kliknij 2 razy lewym myszki</source>
        <translation>PC time; double-click with the left button to set the KELVOR II clock by hand</translation>
    </message>
    <message>
        <source>Pobierz ustawienia z pliku</source>
        <translation>Load settings from a file</translation>
    </message>
    <message>
        <source>Zachowaj ustawienia do pliku</source>
        <translation>Save settings to a file</translation>
    </message>
    <message>
        <source>Wczytaj wartości domyślne</source>
        <translation>Load the default values</translation>
    </message>
    <message>
        <source>Wyślij poniższe ustawienia do sterownika</source>
        <translation>Send the settings below to the controller</translation>
    </message>
    <message>
        <source>Odczytaj ustawienia ze sterownika</source>
        <translation>Read the settings from the controller</translation>
    </message>
    <message>
        <source>Wykonaj ustawienia fabryczne w sterowniku</source>
        <translation>Reset the controller to factory settings</translation>
    </message>
    <message>
        <source>Synchronizuj zegar KELVOR II z komputerem</source>
        <translation>Set the KELVOR II clock from the PC</translation>
    </message>
    <message>
        <source>Ustaw czas</source>
        <translation>Set time</translation>
    </message>
    <message>
        <source>Ustaw aktualną datę</source>
        <translation>Set the current date</translation>
    </message>
    <message>
        <source>Wyjście</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source> 3. Pory doby </source>
        <translation> 3. Day and night </translation>
    </message>
    <message>
        <source>Poczatek dnia    [GG:MM]</source>
        <translation>Day starts      [HH:MM]</translation>
    </message>
    <message>
        <source>Poczatek nocy   [GG:MM]</source>
        <translation>Night starts   [HH:MM]</translation>
    </message>
    <message>
        <source> 4. Oswietlenie </source>
        <translation> 4. Lighting </translation>
    </message>
    <message>
        <source>Oswietlenie A</source>
        <translation>Lighting A</translation>
    </message>
    <message>
        <source>Oswietlenie B</source>
        <translation>Lighting B</translation>
    </message>
    <message>
        <source>Lampy HQI</source>
        <translation>HQI lamps</translation>
    </message>
    <message>
        <source>Opóźnienie [min]</source>
        <translation>Delay [min]</translation>
    </message>
    <message>
        <source> Diody LED </source>
        <translation> LEDs </translation>
    </message>
    <message>
        <source>Swit</source>
        <translation>Dawn</translation>
    </message>
    <message>
        <source>Zmierzch</source>
        <translation>Dusk</translation>
    </message>
    <message>
        <source>Godzina - początek rozjaśniania</source>
        <translation>Time of day - brightening starts</translation>
    </message>
    <message>
        <source>Godzina - początek ściemniania</source>
        <translation>Time of day - dimming starts</translation>
    </message>
    <message>
        <source>Pioruny nocą</source>
        <translation>Night storm</translation>
    </message>
    <message>
        <source> 5. Temperatura </source>
        <translation> 5. Temperature </translation>
    </message>
    <message>
        <source>Temp. dzień</source>
        <translation>Temp. day</translation>
    </message>
    <message>
        <source>Temp. noc</source>
        <translation>Temp. night</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Korekta</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source> Tryb pracy wiatraka </source>
        <translation> Fan mode </translation>
    </message>
    <message>
        <source>CYKL</source>
        <translation>CYCLE</translation>
    </message>
    <message>
        <source>Obroty MIN.</source>
        <translation>MIN. speed</translation>
    </message>
    <message>
        <source>Praca</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>Przerwa</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Obroty wiatraka</source>
        <translation>Fan speed</translation>
    </message>
    <message>
        <source> 6. PH wody </source>
        <translation> 6. Water pH </translation>
    </message>
    <message>
        <source>TWW (KH) wody</source>
        <translation>Water KH</translation>
    </message>
    <message>
        <source>Zmierz wartość KH Twojej wody i ustaw w tym oknie</source>
        <translation>Measure your water&apos;s KH and set it here</translation>
    </message>
    <message>
        <source>PH dzień</source>
        <translation>pH day</translation>
    </message>
    <message>
        <source>PHmin</source>
        <translation>pH min</translation>
    </message>
    <message>
        <source>PHmax</source>
        <translation>pH max</translation>
    </message>
    <message>
        <source>PH noc</source>
        <translation>pH night</translation>
    </message>
    <message>
        <source>Alarm PH</source>
        <translation>pH alarm</translation>
    </message>
    <message>
        <source> Pompa natleniająca - CYKL</source>
        <translation> Air pump - CYCLE</translation>
    </message>
    <message>
        <source>Dzień</source>
        <translation>Day</translation>
    </message>
    <message>
        <source>Noc</source>
        <translation>Night</translation>
    </message>
    <message>
        <source> 7. Ustawienia </source>
        <translation> 7. Settings </translation>
    </message>
    <message>
        <source>Modul dodatkowy</source>
        <translation>Extra module</translation>
    </message>
    <message>
        <source>Tryb LCD</source>
        <translation>LCD mode</translation>
    </message>
    <message>
        <source>Wygaszacz ekranu</source>
        <translation>Screen saver</translation>
    </message>
    <message>
        <source> Pozostałe opcje </source>
        <translation> Other options </translation>
    </message>
    <message>
        <source>Sterowanie IR</source>
        <translation>IR remote</translation>
    </message>
    <message>
        <source>Dźwięk klawiszy</source>
        <translation>Key sound</translation>
    </message>
    <message>
        <source>pomiar temperatury</source>
        <translation>temperature probe</translation>
    </message>
    <message>
        <source>pomiar ph</source>
        <translation>pH probe</translation>
    </message>
    <message>
        <source>Czas uspienia alarmów </source>
        <translation>Alarm snooze time </translation>
    </message>
    <message>
        <source>Wykorzystaj ten timer jako sterowanie lampą UV</source>
        <translation>Use this timer to switch a UV lamp</translation>
    </message>
    <message>
        <source>Wykorzystaj ten timer jako sterowanie auto-dolewką - TIMER 2 zostanie wyłączony</source>
        <translation>Use this timer to switch an auto top-off - TIMER 2 is then off</translation>
    </message>
    <message>
        <source>Wykorzystaj ten timer jako sterowanie filtrem</source>
        <translation>Use this timer to switch a filter</translation>
    </message>
    <message>
        <source>Niedziela</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>Poniedziałek</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>Wtorek</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>Środa</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>Czwartek</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>Piątek</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>Sobota</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>Wlącz od................do</source>
        <translation>On from................to</translation>
    </message>
    <message>
        <source>Harmonogram tyg.</source>
        <translation>Weekly plan</translation>
    </message>
    <message>
        <source>Wyjscie dedykowane</source>
        <translation>Dedicated output</translation>
    </message>
</context>
<context>
    <name>LinkBehaviour</name>
    <message>
        <source>Czy napewno chcesz zapisać w pamięci wartości domyślne ?</source>
        <translation>Do you really want to store the default values in the controller?</translation>
    </message>
    <message>
        <source>Aktualne ustawienia zostaną skasowane ...</source>
        <translation>The current settings will be erased ...</translation>
    </message>
    <message>
        <source> Ustawienie wartości domyślnych</source>
        <translation> Default values</translation>
    </message>
    <message>
        <source>Połączenie ze sterownikiem zostało przerwane: %1</source>
        <translation>The connection with the controller was broken: %1</translation>
    </message>
    <message>
        <source>Usługa sterownika %1 wykonuje teraz inne polecenie; nic nie zostało wysłane. Spróbuj ponownie za chwilę.</source>
        <translation>The service of controller %1 is carrying out another command now; nothing was sent. Try again in a moment.</translation>
    </message>
    <message>
        <source>Usługa sterownika %1 nie ma pozwolenia na to polecenie; nic nie zostało wysłane. Pozwala na nie opcja --commands usługi.</source>
        <translation>The service of controller %1 is not allowed this command; nothing was sent. The service&apos;s --commands option allows it.</translation>
    </message>
    <message>
        <source>Usługa sterownika %1 odrzuciła polecenie: %2</source>
        <translation>The service of controller %1 refused the command: %2</translation>
    </message>
    <message>
        <source>Usługa sterownika %1 nie wykonała polecenia: %2</source>
        <translation>The service of controller %1 did not carry out the command: %2</translation>
    </message>
    <message>
        <source>Połączyć się ze sterownikiem przez usługę?</source>
        <translation>Connect to the controller through the service?</translation>
    </message>
    <message>
        <source>Adres sterownika zdalnego ma postać mqtt://HOST[:PORT]/NAZWA albo mqtts://HOST[:PORT]/NAZWA.</source>
        <translation>A remote controller&apos;s address reads mqtt://HOST[:PORT]/NAME or mqtts://HOST[:PORT]/NAME.</translation>
    </message>
    <message>
        <source>Brak połączenia ze sterownikiem %1 przez usługę: %2</source>
        <translation>No connection with controller %1 through the service: %2</translation>
    </message>
</context>
<context>
    <name>LocalController</name>
    <message>
        <source>urządzenie portu zostało odłączone.</source>
        <translation>the port&apos;s device was unplugged.</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>Konfigurator komputera akwariowego KELVOR II</source>
        <translation>KELVOR II aquarium computer configurator</translation>
    </message>
    <message>
        <source>Rozłącz z KELVOR 2</source>
        <translation>Disconnect from KELVOR 2</translation>
    </message>
    <message>
        <source>Połącz z KELVOR 2</source>
        <translation>Connect to KELVOR 2</translation>
    </message>
</context>
<context>
    <name>MonitorLayout</name>
    <message>
        <source>Plik Excela</source>
        <translation>Excel file</translation>
    </message>
    <message>
        <source>Zapisz do pliku Excela CSV</source>
        <translation>Log to an Excel CSV file</translation>
    </message>
</context>
<context>
    <name>MonitorSession</name>
    <message>
        <source>Utracono połączenie z KELVOR 2: urządzenie zostało odłączone.</source>
        <translation>Connection to KELVOR 2 lost: the device was unplugged.</translation>
    </message>
    <message>
        <source>Adres sterownika zdalnego ma postać mqtt://HOST[:PORT]/NAZWA albo mqtts://HOST[:PORT]/NAZWA.</source>
        <translation>A remote controller&apos;s address reads mqtt://HOST[:PORT]/NAME or mqtts://HOST[:PORT]/NAME.</translation>
    </message>
    <message>
        <source>Utracono połączenie z KELVOR 2: %1</source>
        <translation>Connection to KELVOR 2 lost: %1</translation>
    </message>
    <message>
        <source>Brak połączenia z KELVOR 2: %1</source>
        <translation>No connection to KELVOR 2: %1</translation>
    </message>
</context>
<context>
    <name>MonitorTray</name>
    <message>
        <source>Rozłączono</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>Urządzenie odłączone, oczekiwanie na jego powrót</source>
        <translation>Device unplugged, waiting for its return</translation>
    </message>
    <message>
        <source>Brak danych ze sterownika</source>
        <translation>No data from the controller</translation>
    </message>
    <message>
        <source>Połączono, bez alarmów</source>
        <translation>Connected, no alarms</translation>
    </message>
    <message>
        <source>Alarm temperatury</source>
        <translation>Temperature alarm</translation>
    </message>
    <message>
        <source>Alarm pH</source>
        <translation>pH alarm</translation>
    </message>
    <message>
        <source>Alarm temperatury i alarm pH</source>
        <translation>Temperature alarm and pH alarm</translation>
    </message>
</context>
<context>
    <name>MonitorWindow</name>
    <message>
        <source>Monitor pracy KELVOR II</source>
        <translation>KELVOR II Monitor</translation>
    </message>
    <message>
        <source>Połącz z KELVOR 2</source>
        <translation>Connect to KELVOR 2</translation>
    </message>
    <message>
        <source>Rozłącz z KELVOR 2</source>
        <translation>Disconnect from KELVOR 2</translation>
    </message>
    <message>
        <source>Wybierz port do którego podłączony jest Kelvor II</source>
        <translation>Choose the port Kelvor II is connected to</translation>
    </message>
    <message>
        <source>Brak danych ze sterownika od %1 s</source>
        <translation>No data from the controller for %1 s</translation>
    </message>
    <message>
        <source>Wykres</source>
        <translation>Chart</translation>
    </message>
    <message>
        <source>Powiadomienia o alarmach</source>
        <translation>Alarm notifications</translation>
    </message>
    <message>
        <source>Połączyć się ze sterownikiem przez usługę?</source>
        <translation>Connect to the controller through the service?</translation>
    </message>
    <message>
        <source>brak połączenia ze sterownikiem zdalnym.</source>
        <translation>no connection to a remote controller.</translation>
    </message>
    <message>
        <source>Urządzenie odłączone, ponowna próba co %1 s</source>
        <translation>Device unplugged, trying again every %1 s</translation>
    </message>
    <message>
        <source>Połączono ponownie o %1</source>
        <translation>Reconnected at %1</translation>
    </message>
    <message>
        <source>Pokaż okno</source>
        <translation>Show window</translation>
    </message>
    <message>
        <source>Zamykaj do zasobnika</source>
        <translation>Close to tray</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Nie można otworzyć wykresu.</source>
        <translation>The chart cannot be opened.</translation>
    </message>
</context>
<context>
    <name>MqttPublisher</name>
    <message>
        <source>Temperatura</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>pH</source>
        <translation>pH</translation>
    </message>
    <message>
        <source>Alarm temperatury</source>
        <translation>Temperature alarm</translation>
    </message>
    <message>
        <source>Alarm pH</source>
        <translation>pH alarm</translation>
    </message>
    <message>
        <source>Odchyłka zegara</source>
        <translation>Clock drift</translation>
    </message>
    <message>
        <source>Ostatnia ramka</source>
        <translation>Last frame</translation>
    </message>
    <message>
        <source>Synchronizuj zegar</source>
        <translation>Sync clock</translation>
    </message>
    <message>
        <source>Zapisz kopię ustawień</source>
        <translation>Back up settings</translation>
    </message>
</context>
<context>
    <name>OutputNames</name>
    <message>
        <source>Grzałka</source>
        <translation>Heater</translation>
    </message>
    <message>
        <source>Wiatrak</source>
        <translation>Fan</translation>
    </message>
    <message>
        <source>CO2</source>
        <translation>CO2</translation>
    </message>
    <message>
        <source>Pompka</source>
        <translation>Pump</translation>
    </message>
    <message>
        <source>LED</source>
        <translation>LED</translation>
    </message>
    <message>
        <source>Ośw. A</source>
        <translation>Light A</translation>
    </message>
    <message>
        <source>Ośw. B</source>
        <translation>Light B</translation>
    </message>
    <message>
        <source>Timer 1</source>
        <translation>Timer 1</translation>
    </message>
    <message>
        <source>Timer 2</source>
        <translation>Timer 2</translation>
    </message>
    <message>
        <source>Timer 3</source>
        <translation>Timer 3</translation>
    </message>
</context>
<context>
    <name>PanelMenu</name>
    <message>
        <source>Historia</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Raport</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Zapisz raport</source>
        <translation>Save report</translation>
    </message>
    <message>
        <source>Dokument PDF (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>Ustaw</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>Wyjście</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>komputer akwariowy</source>
        <translation>aquarium computer</translation>
    </message>
</context>
<context>
    <name>PlacementFile</name>
    <message>
        <source>Nazwa portu zawiera znaki sterujące: plik %1 nie został zapisany.</source>
        <translation>The port name holds control characters: file %1 was not written.</translation>
    </message>
    <message>
        <source>Do poprawnego dzialania program wymaga <byte value="xd"/>
rozdzielczosci minimum SVGA 800x600</source>
        <translation>The program needs a screen <byte value="xd"/>
of at least SVGA 800x600 to work properly</translation>
    </message>
</context>
<context>
    <name>PortDiagnosis</name>
    <message>
        <source>„%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>Port %1 nie istnieje: adapter nie jest podłączony albo nazwa portu jest błędna.</source>
        <translation>Port %1 does not exist: the adapter is not plugged in or the port name is wrong.</translation>
    </message>
    <message>
        <source>W komputerze nie ma teraz żadnego portu szeregowego.</source>
        <translation>This computer has no serial port now.</translation>
    </message>
    <message>
        <source>Dostępne porty: %1.</source>
        <translation>Ports present: %1.</translation>
    </message>
    <message>
        <source>Port %1 jest zajęty przez inny program: %2.</source>
        <translation>Port %1 is in use by another program: %2.</translation>
    </message>
    <message>
        <source>Zamknij ten program i połącz ponownie.</source>
        <translation>Close that program and connect again.</translation>
    </message>
    <message>
        <source>Brak uprawnień do portu %1.</source>
        <translation>No permission to use port %1.</translation>
    </message>
    <message>
        <source>Urządzenie należy do grupy %1, ale uprawnienia urządzenia nie pozwalają tej grupie na odczyt i zapis.</source>
        <translation>The device belongs to group %1, but its permissions do not let that group read and write.</translation>
    </message>
    <message>
        <source>Użytkownik %1 należy już do grupy %2, ale ta sesja zaczęła się przed dodaniem go do niej.</source>
        <translation>User %1 is in group %2 already, but this session began before they were added.</translation>
    </message>
    <message>
        <source>Wyloguj się i zaloguj ponownie.</source>
        <translation>Log out and log in again.</translation>
    </message>
    <message>
        <source>Urządzenie należy do grupy %1, a użytkownik %2 nie jest jej członkiem.</source>
        <translation>The device belongs to group %1, and user %2 is not a member.</translation>
    </message>
    <message>
        <source>Dodaj go poleceniem: sudo usermod -aG %1 %2</source>
        <translation>Add them with: sudo usermod -aG %1 %2</translation>
    </message>
    <message>
        <source>i zaloguj się ponownie: nowa grupa obowiązuje dopiero po ponownym zalogowaniu.</source>
        <translation>and log in again: a new group applies only after logging in again.</translation>
    </message>
    <message>
        <source>Port %1 jest zajęty przez usługę KELVOR II: %2.</source>
        <translation>Port %1 is held by the KELVOR II service: %2.</translation>
    </message>
    <message>
        <source>Usługa udostępnia sterownik pod adresem %1.</source>
        <translation>The service offers the controller at %1.</translation>
    </message>
</context>
<context>
    <name>RemoteController</name>
    <message>
        <source>sterownik %1 nie jest ogłoszony na serwerze MQTT %2.</source>
        <translation>controller %1 is not announced on the MQTT broker %2.</translation>
    </message>
    <message>
        <source>serwer MQTT %1 nie odpowiada.</source>
        <translation>the MQTT broker %1 does not answer.</translation>
    </message>
    <message>
        <source>nie można utworzyć klienta MQTT.</source>
        <translation>cannot create the MQTT client.</translation>
    </message>
    <message>
        <source>usługa nie ma połączenia ze sterownikiem %1.</source>
        <translation>the service has no link to controller %1.</translation>
    </message>
</context>
<context>
    <name>RemoteHistory</name>
    <message>
        <source>usługa nie odpowiedziała w ciągu %1 s.</source>
        <translation>the service did not answer within %1 s.</translation>
    </message>
    <message>
        <source>połączenie ze sterownikiem zostało zakończone.</source>
        <translation>the connection to the controller has ended.</translation>
    </message>
    <message>
        <source>brak połączenia z serwerem MQTT.</source>
        <translation>no connection to the MQTT broker.</translation>
    </message>
    <message>
        <source>odpowiedź usługi jest dłuższa niż %1 KiB.</source>
        <translation>the service&apos;s answer is longer than %1 KiB.</translation>
    </message>
    <message>
        <source>usługa przysłała historię, której nie można odczytać.</source>
        <translation>the service sent a history that cannot be read.</translation>
    </message>
    <message>
        <source>usługa odmówiła (%1).</source>
        <translation>the service refused (%1).</translation>
    </message>
</context>
<context>
    <name>ReportPdf</name>
    <message>
        <source>Nie można zapisać pliku %1: %2.</source>
        <translation>Cannot write file %1: %2.</translation>
    </message>
    <message>
        <source>Ustawienia sterownika KELVOR II</source>
        <translation>KELVOR II controller settings</translation>
    </message>
    <message>
        <source>Raport z %1</source>
        <translation>Report of %1</translation>
    </message>
    <message>
        <source>Żaden program nie jest ustawiony.</source>
        <translation>No programme is set.</translation>
    </message>
    <message>
        <source>Nr</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Załączenie</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Wyłączenie</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Dni tygodnia</source>
        <translation>Weekdays</translation>
    </message>
</context>
<context>
    <name>SerialPort</name>
    <message>
        <source>Sterownik %1 jest dostępny tylko przez usługę.</source>
        <translation>Controller %1 is reached only through the service.</translation>
    </message>
</context>
<context>
    <name>ServiceController</name>
    <message>
        <source>Usługa sterownika %1 nie odpowiedziała na polecenie w ciągu %2 s. Połączenie zostało zakończone.</source>
        <translation>The service of controller %1 did not answer the command within %2 s. The connection has ended.</translation>
    </message>
    <message>
        <source>serwer MQTT ani usługa nie odpowiedziały w ciągu %1 s.</source>
        <translation>neither the MQTT broker nor the service answered within %1 s.</translation>
    </message>
    <message>
        <source>Utracono połączenie ze sterownikiem %1 w trakcie polecenia: %2</source>
        <translation>The connection with controller %1 was lost during the command: %2</translation>
    </message>
    <message>
        <source>Brak połączenia ze sterownikiem %1.</source>
        <translation>No connection with controller %1.</translation>
    </message>
    <message>
        <source>serwer MQTT nie przyjął polecenia.</source>
        <translation>the MQTT broker did not take the command.</translation>
    </message>
</context>
<context>
    <name>SettingsTable</name>
    <message>
        <source>tak</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>nie</source>
        <translation>no</translation>
    </message>
    <message>
        <source>3. Pory doby</source>
        <translation>3. Day and night</translation>
    </message>
    <message>
        <source>4. Oswietlenie</source>
        <translation>4. Lighting</translation>
    </message>
    <message>
        <source>5. Temperatura</source>
        <translation>5. Temperature</translation>
    </message>
    <message>
        <source>6. PH wody</source>
        <translation>6. Water pH</translation>
    </message>
    <message>
        <source>7. Ustawienia</source>
        <translation>7. Settings</translation>
    </message>
    <message>
        <source>Nd</source>
        <translation>Su</translation>
    </message>
    <message>
        <source>Pn</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Wt</source>
        <translation>Tu</translation>
    </message>
    <message>
        <source>Śr</source>
        <translation>We</translation>
    </message>
    <message>
        <source>Cz</source>
        <translation>Th</translation>
    </message>
    <message>
        <source>Pt</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>So</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Poczatek dnia</source>
        <translation>Day starts</translation>
    </message>
    <message>
        <source>Poczatek nocy</source>
        <translation>Night starts</translation>
    </message>
    <message>
        <source>Oswietlenie A od</source>
        <translation>Lighting A from</translation>
    </message>
    <message>
        <source>Oswietlenie A do</source>
        <translation>Lighting A to</translation>
    </message>
    <message>
        <source>Oswietlenie B od</source>
        <translation>Lighting B from</translation>
    </message>
    <message>
        <source>Oswietlenie B do</source>
        <translation>Lighting B to</translation>
    </message>
    <message>
        <source>Lampy HQI</source>
        <translation>HQI lamps</translation>
    </message>
    <message>
        <source>Opóźnienie</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>Diody LED, Swit</source>
        <translation>LEDs, Dawn</translation>
    </message>
    <message>
        <source>Diody LED, Zmierzch</source>
        <translation>LEDs, Dusk</translation>
    </message>
    <message>
        <source>Pioruny nocą</source>
        <translation>Night storm</translation>
    </message>
    <message>
        <source>częste|rzdkie|sporadyczne</source>
        <translation>frequent|rare|occasional</translation>
    </message>
    <message>
        <source>Temp. dzień Tmin</source>
        <translation>Temp. day Tmin</translation>
    </message>
    <message>
        <source>Temp. dzień Tmax</source>
        <translation>Temp. day Tmax</translation>
    </message>
    <message>
        <source>Temp. noc Tmin</source>
        <translation>Temp. night Tmin</translation>
    </message>
    <message>
        <source>Temp. noc Tmax</source>
        <translation>Temp. night Tmax</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>Korekta</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Tryb pracy wiatraka</source>
        <translation>Fan mode</translation>
    </message>
    <message>
        <source>Obroty MIN.</source>
        <translation>MIN. speed</translation>
    </message>
    <message>
        <source>CYKL</source>
        <translation>CYCLE</translation>
    </message>
    <message>
        <source>Tryb pracy wiatraka, Obroty wiatraka</source>
        <translation>Fan mode, Fan speed</translation>
    </message>
    <message>
        <source>Tryb pracy wiatraka, Praca</source>
        <translation>Fan mode, Run</translation>
    </message>
    <message>
        <source>Tryb pracy wiatraka, Przerwa</source>
        <translation>Fan mode, Pause</translation>
    </message>
    <message>
        <source>TWW (KH) wody</source>
        <translation>Water KH</translation>
    </message>
    <message>
        <source>PH dzień PHmin</source>
        <translation>pH day pH min</translation>
    </message>
    <message>
        <source>PH dzień PHmax</source>
        <translation>pH day pH max</translation>
    </message>
    <message>
        <source>PH noc PHmin</source>
        <translation>pH night pH min</translation>
    </message>
    <message>
        <source>PH noc PHmax</source>
        <translation>pH night pH max</translation>
    </message>
    <message>
        <source>Alarm PH</source>
        <translation>pH alarm</translation>
    </message>
    <message>
        <source>Pompa natleniająca - CYKL, Dzień Praca</source>
        <translation>Air pump - CYCLE, Day Run</translation>
    </message>
    <message>
        <source>Pompa natleniająca - CYKL, Dzień Przerwa</source>
        <translation>Air pump - CYCLE, Day Pause</translation>
    </message>
    <message>
        <source>Pompa natleniająca - CYKL, Noc Praca</source>
        <translation>Air pump - CYCLE, Night Run</translation>
    </message>
    <message>
        <source>Pompa natleniająca - CYKL, Noc Przerwa</source>
        <translation>Air pump - CYCLE, Night Pause</translation>
    </message>
    <message>
        <source>Modul dodatkowy</source>
        <translation>Extra module</translation>
    </message>
    <message>
        <source>powiadamianie SMS|moduł użytkownika 1|moduł użytkownika 2</source>
        <translation>SMS alerts|user module 1|user module 2</translation>
    </message>
    <message>
        <source>Tryb LCD</source>
        <translation>LCD mode</translation>
    </message>
    <message>
        <source>duże znaki pomiarów|duże znaki zegara|cykl zmiany LCD</source>
        <translation>large readings|large clock|alternating LCD</translation>
    </message>
    <message>
        <source>Wygaszacz ekranu</source>
        <translation>Screen saver</translation>
    </message>
    <message>
        <source>dzień|noc|cała doba</source>
        <translation>day|night|all day</translation>
    </message>
    <message>
        <source>Pozostałe opcje, Sterowanie IR</source>
        <translation>Other options, IR remote</translation>
    </message>
    <message>
        <source>Pozostałe opcje, Dźwięk klawiszy</source>
        <translation>Other options, Key sound</translation>
    </message>
    <message>
        <source>Pozostałe opcje, pomiar temperatury</source>
        <translation>Other options, temperature probe</translation>
    </message>
    <message>
        <source>Pozostałe opcje, pomiar ph</source>
        <translation>Other options, pH probe</translation>
    </message>
    <message>
        <source>Czas uspienia alarmów</source>
        <translation>Alarm snooze time</translation>
    </message>
    <message>
        <source>Wyjscie dedykowane</source>
        <translation>Dedicated output</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Konfigutaror komputera akwariowego KELVOR 2</source>
        <translation>KELVOR 2 aquarium computer configurator</translation>
    </message>
</context>
</TS>
