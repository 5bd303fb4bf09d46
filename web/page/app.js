'use strict';
// The service's page: live values over server-sent events, the chart from the history
// command, and the commands the service allows. No build step, no outside script.

const TEXTS = {
  pl: {
    title: 'Monitor pracy KELVOR II', password: 'Hasło', login: 'Zaloguj', logout: 'Wyloguj',
    wrongPassword: 'Błędne hasło', tooMany: 'Za dużo błędnych haseł, spróbuj za %1 s',
    temperature: 'Temperatura', temperatureAlarm: 'Alarm temperatury', phAlarm: 'Alarm pH',
    drift: 'Odchyłka zegara', day: 'Dzień', night: 'Noc', chart: 'Wykres',
    hour: '1 godzina', dayRange: '1 dzień', week: '1 tydzień', all: 'Wszystko',
    noData: 'Brak danych ze sterownika', noDataFor: 'Brak danych ze sterownika od %1 s',
    connected: 'Połączono, bez alarmów',
    clock: 'Synchronizuj zegar', read: 'Zapisz kopię ustawień', send: 'Wyślij ustawienia z pliku do sterownika',
    running: 'Trwa…', done: 'Gotowe', busy: 'Sterownik jest zajęty innym poleceniem',
    failed: 'Nie udało się: %1', loading: 'Wczytywanie historii z usługi…',
    historyFailed: 'Historia z usługi niedostępna: %1', rows: 'Pomiary: %1', time: 'Czas',
    temperatureAxis: 'Temperatura [°C]',
    setpoints: 'Nastawy', sendChanges: 'Wyślij zmiany', nothingChanged: 'Nic nie zmieniono',
    settingsUnknown: 'Usługa nie zna jeszcze ustawień sterownika: pozna je przy najbliższej kopii ustawień, ' +
      'wysłaniu lub zmianie. Puste pola zostaną bez zmian.',
    notNumber: '%1: to nie jest liczba', outOfRange: '%1: poza zakresem %2', tooManyDecimals: '%1: za dużo miejsc po przecinku (najwyżej %2)',
    other: 'English'
  },
  en: {
    title: 'KELVOR II Monitor', password: 'Password', login: 'Log in', logout: 'Log out',
    wrongPassword: 'Wrong password', tooMany: 'Too many wrong passwords, try again in %1 s',
    temperature: 'Temperature', temperatureAlarm: 'Temperature alarm', phAlarm: 'pH alarm',
    drift: 'Clock drift', day: 'Day', night: 'Night', chart: 'Chart',
    hour: '1 hour', dayRange: '1 day', week: '1 week', all: 'Everything',
    noData: 'No data from the controller', noDataFor: 'No data from the controller for %1 s',
    connected: 'Connected, no alarms',
    clock: 'Sync clock', read: 'Back up settings', send: 'Send settings from a file to the controller',
    running: 'Running…', done: 'Done', busy: 'The controller is busy with another command',
    failed: 'Failed: %1', loading: 'Loading the history from the service…',
    historyFailed: 'History from the service unavailable: %1', rows: 'Samples: %1', time: 'Time',
    temperatureAxis: 'Temperature [°C]',
    setpoints: 'Setpoints', sendChanges: 'Send changes', nothingChanged: 'Nothing changed',
    settingsUnknown: 'The service does not know the controller\'s settings yet: it learns them with the next backup, ' +
      'send or change. Empty fields stay as they are.',
    notNumber: '%1: not a number', outOfRange: '%1: outside %2', tooManyDecimals: '%1: too many decimals (at most %2)',
    other: 'Polski'
  }
};
const STALE_AFTER = 10000;

const $ = (id) => document.getElementById(id);
let language = chooseLanguage();
let lastFrame = 0;
let lastState = null;
let events = null;
let range = 86400000;
let history = null;
// From the service: the state's outputs and the settings a set may change, with their names.
let outputs = [];
let setpoints = [];
let settings = null; // the controller's settings as the service last read or sent them
let shown = {};      // what each setpoint's field was last given, to keep a user's edit

function chooseLanguage() {
  const kept = localStorage.getItem('kelvor-language');
  if (kept === 'pl' || kept === 'en') return kept;
  for (const l of navigator.languages || [navigator.language]) {
    if (/^pl\b/i.test(l)) return 'pl';
    if (/^en\b/i.test(l)) return 'en';
  }
  return 'en';
}
function t(key, ...args) {
  let text = TEXTS[language][key] ?? key;
  args.forEach((a, i) => { text = text.replace('%' + (i + 1), a); });
  return text;
}
function applyLanguage() {
  document.documentElement.lang = language;
  for (const e of document.querySelectorAll('[data-text]')) e.textContent = t(e.dataset.text);
  $('language').textContent = t('other');
  document.title = t('title');
  renderOutputs();
  labelSetpoints();
  if (lastState) render(lastState);
  updateStale();
  if (history) $('chartStatus').textContent = t('rows', history.rows);
  drawChart();
}

async function call(path, options = {}) {
  const response = await fetch(path, Object.assign({ credentials: 'same-origin' }, options));
  let body = null;
  try { body = await response.json(); } catch (e) { body = null; }
  return { status: response.status, body, headers: response.headers };
}

async function start() {
  const info = await call('/api/info');
  if (info.status === 401) return showLogin();
  $('login').hidden = true;
  $('main').hidden = false;
  $('logout').hidden = !(info.body && info.body.login);
  $('name').textContent = info.body ? info.body.name : '';
  const allowed = (info.body && info.body.commands) || [];
  let any = false;
  for (const e of document.querySelectorAll('[data-command]')) {
    e.hidden = !allowed.includes(e.dataset.command);
    any = any || !e.hidden;
  }
  $('commands').hidden = !any;
  outputs = (info.body && info.body.outputs) || [];
  setpoints = (info.body && info.body.setpoints) || [];
  renderOutputs();
  buildSetpoints();
  $('setpoints').hidden = !allowed.includes('set');
  if (!$('setpoints').hidden) loadSettings();
  listen();
  loadHistory();
}

function showLogin() {
  if (events) events.close();
  events = null;
  $('main').hidden = true;
  $('logout').hidden = true;
  $('login').hidden = false;
  $('password').focus();
}

async function login(event) {
  event.preventDefault();
  $('loginButton').disabled = true;
  const body = new URLSearchParams({ password: $('password').value });
  const answer = await call('/login', { method: 'POST', body });
  $('loginButton').disabled = false;
  $('password').value = '';
  if (answer.status === 200) {
    $('loginError').textContent = '';
    return start();
  }
  $('loginError').textContent = answer.status === 429
    ? t('tooMany', answer.headers.get('Retry-After') || '?') : t('wrongPassword');
}

async function logout() {
  await call('/logout', { method: 'POST' });
  showLogin();
}

function listen() {
  if (events) events.close();
  events = new EventSource('/api/events');
  events.addEventListener('state', (e) => {
    lastFrame = Date.now();
    render(JSON.parse(e.data));
    updateStale();
  });
  events.addEventListener('settings', (e) => showSettings(JSON.parse(e.data)));
  events.onerror = async () => {
    // A session that ended (logged out elsewhere, the service restarted) asks for a login.
    const info = await call('/api/info');
    if (info.status === 401) showLogin();
  };
}

function renderOutputs() {
  const list = $('outputs');
  list.textContent = '';
  for (const output of outputs) {
    const li = document.createElement('li');
    li.id = 'output-' + output.key;
    li.textContent = output[language];
    if (lastState && lastState[output.key] === 'on') li.className = 'on';
    list.appendChild(li);
  }
}

function render(state) {
  lastState = state;
  $('temperature').textContent = state.temperature ?? '--.-';
  $('ph').textContent = state.ph ?? '-.--';
  const tAlarm = state.temperature_alarm === 'on';
  const pAlarm = state.ph_alarm === 'on';
  $('temperatureAlarm').classList.toggle('on', tAlarm);
  $('phAlarm').classList.toggle('on', pAlarm);
  $('temperatureBox').classList.toggle('on', tAlarm);
  $('phBox').classList.toggle('on', pAlarm);
  for (const output of outputs) {
    const li = $('output-' + output.key);
    if (li) li.classList.toggle('on', state[output.key] === 'on');
  }
  $('dayNight').textContent = state.day_night === 'night' ? t('night') : state.day_night === 'day' ? t('day') : '';
  $('controllerClock').textContent = (state.weekday || '---') + ' ' + (state.controller_time || '--:--:--');
  const drift = state.clock_drift;
  $('drift').textContent = drift === null || drift === undefined ? '–' : (drift > 0 ? '+' : '') + drift + ' s';
}

function updateStale() {
  const age = lastFrame ? Date.now() - lastFrame : Infinity;
  const stale = age > STALE_AFTER;
  $('display').classList.toggle('stale', stale);
  $('status').textContent = !lastFrame ? t('noData') : stale ? t('noDataFor', Math.floor(age / 1000)) : '';
}

async function runCommand(name, payload, status = $('commandResult')) {
  const buttons = document.querySelectorAll('#commands button, #setButton');
  buttons.forEach((b) => { b.disabled = true; });
  status.textContent = t('running');
  status.classList.remove('error');
  try {
    const answer = await call('/api/command/' + name, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload)
    });
    const result = answer.body || {};
    if (result.result === 'ok') {
      status.textContent = t('done');
      if (name === 'read' && result.settings) download(result.settings);
    } else if (result.result === 'busy') {
      status.textContent = t('busy');
    } else {
      status.textContent = t('failed', result.reason || answer.status);
      status.classList.add('error');
    }
    return result;
  } finally {
    buttons.forEach((b) => { b.disabled = false; });
  }
}

// The setpoints: fields built from the service's description, filled from its settings.
function fieldId(setpoint) { return 'setpoint-' + setpoint.key; }
function shownNumber(value, setpoint) {
  const text = Number(value).toFixed(setpoint.decimals);
  return language === 'pl' ? text.replace('.', ',') : text;
}
function rangeText(setpoint) {
  return shownNumber(setpoint.min, setpoint) + '–' + shownNumber(setpoint.max, setpoint) + (setpoint.unit ? ' ' + setpoint.unit : '');
}

function buildSetpoints() {
  const fields = $('setpointFields');
  fields.textContent = '';
  shown = {};
  for (const setpoint of setpoints) {
    const label = document.createElement('label');
    label.className = 'field';
    const name = document.createElement('span');
    name.className = 'name';
    label.appendChild(name);
    let input;
    if (setpoint.kind === 'select') {
      input = document.createElement('select');
      for (const option of [{ value: '' }].concat(setpoint.options)) {
        const o = document.createElement('option');
        o.value = option.value;
        input.appendChild(o);
      }
    } else {
      input = document.createElement('input');
      input.type = 'text';
      input.inputMode = 'decimal';
      input.autocomplete = 'off';
    }
    input.id = fieldId(setpoint);
    input.addEventListener('input', () => input.removeAttribute('aria-invalid'));
    const line = document.createElement('span');
    line.className = 'input';
    line.appendChild(input);
    if (setpoint.kind !== 'select') {
      const hint = document.createElement('span');
      hint.className = 'hint';
      line.appendChild(hint);
    }
    label.appendChild(line);
    fields.appendChild(label);
  }
  labelSetpoints();
  if (settings) showSettings(settings);
}

function labelSetpoints() {
  for (const setpoint of setpoints) {
    const input = $(fieldId(setpoint));
    if (!input) continue;
    const label = input.closest('label');
    label.querySelector('.name').textContent = setpoint[language];
    if (setpoint.kind === 'select') {
      for (const o of input.options) {
        const option = setpoint.options.find((c) => c.value === o.value);
        o.textContent = option ? option[language] : '–';
      }
    } else {
      label.querySelector('.hint').textContent = rangeText(setpoint);
      // A value the user has not touched follows the language's decimal sign.
      if (settings && input.value === shown[setpoint.key] && settings[setpoint.key] !== undefined) {
        input.value = shown[setpoint.key] = shownNumber(settings[setpoint.key], setpoint);
      }
    }
  }
}

async function loadSettings() {
  const answer = await call('/api/settings');
  if (answer.status === 200 && answer.body) showSettings(answer.body);
  else if (!settings) $('settingsUnknown').hidden = false;
}

// New settings fill the fields the user has not changed since they were last filled.
function showSettings(values) {
  settings = values;
  $('settingsUnknown').hidden = true;
  for (const setpoint of setpoints) {
    const input = $(fieldId(setpoint));
    if (!input || values[setpoint.key] === undefined) continue;
    const text = setpoint.kind === 'select' ? String(values[setpoint.key]) : shownNumber(values[setpoint.key], setpoint);
    if (input.value === (shown[setpoint.key] ?? '')) input.value = text;
    shown[setpoint.key] = text;
  }
}

// The changed values, or the reasons they cannot be sent; an empty field changes nothing.
function setpointChanges() {
  const changes = {};
  const reasons = [];
  for (const setpoint of setpoints) {
    const input = $(fieldId(setpoint));
    input.removeAttribute('aria-invalid');
    const text = input.value.trim();
    if (text === '' || text === shown[setpoint.key]) continue;
    if (setpoint.kind === 'select') {
      changes[setpoint.key] = text;
      continue;
    }
    const name = setpoint[language];
    let reason = null;
    const value = Number(text.replace(',', '.'));
    if (!/^[+-]?\d+([.,]\d+)?$/.test(text) || !Number.isFinite(value)) reason = t('notNumber', name);
    else if (value < setpoint.min || value > setpoint.max) reason = t('outOfRange', name, rangeText(setpoint));
    else if (Math.abs(value * 10 ** setpoint.decimals - Math.round(value * 10 ** setpoint.decimals)) > 1e-6) {
      reason = t('tooManyDecimals', name, setpoint.decimals);
    }
    if (reason) {
      reasons.push(reason);
      input.setAttribute('aria-invalid', 'true');
    } else if (!settings || value !== settings[setpoint.key]) {
      changes[setpoint.key] = value;
    }
  }
  return { changes, reasons };
}

async function sendSetpoints(event) {
  event.preventDefault();
  const status = $('setpointResult');
  const { changes, reasons } = setpointChanges();
  status.classList.toggle('error', reasons.length > 0);
  if (reasons.length) {
    status.textContent = reasons.join('; ');
    return;
  }
  if (!Object.keys(changes).length) {
    status.textContent = t('nothingChanged');
    return;
  }
  const result = await runCommand('set', { changes }, status);
  if (result.result === 'ok') loadSettings();
}

// The settings file's bytes are the text's characters, one byte each, as the configurator writes them.
function download(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xff;
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  a.download = `kelvor-${now.getFullYear()}${pad(now.getMonth() + 1)}${pad(now.getDate())}-${pad(now.getHours())}${pad(now.getMinutes())}.kvr`;
  document.body.appendChild(a);
  a.click();
  setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
}

async function sendFile() {
  const file = $('sendFile').files[0];
  $('sendFile').value = '';
  if (!file) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  await runCommand('send', { settings: text });
}

// The chart: the history command's answer drawn as given, alarm periods shaded.
async function loadHistory() {
  for (const b of document.querySelectorAll('[data-range]')) b.classList.toggle('active', Number(b.dataset.range) === range);
  $('chartStatus').textContent = t('loading');
  const points = Math.max(10, Math.min(2000, Math.round($('chart').clientWidth || 800)));
  const query = new URLSearchParams({ points });
  if (range) {
    const to = new Date();
    query.set('from', new Date(to.getTime() - range).toISOString());
    query.set('to', to.toISOString());
  }
  const answer = await call('/api/history?' + query);
  if (answer.status === 401) return showLogin();
  if (!answer.body || answer.body.result !== 'ok') {
    $('chartStatus').textContent = t('historyFailed', (answer.body && answer.body.reason) || answer.status);
    return;
  }
  history = decodeHistory(answer.body);
  history.rows = answer.body.rows;
  $('chartStatus').textContent = t('rows', history.rows);
  drawChart();
}

function decodeSeries(series, from) {
  const out = [];
  let at = from;
  for (let i = 0; i < series.t.length; ++i) {
    at += series.t[i];
    if (series.v[i] !== null) out.push([at, series.v[i]]);
  }
  return out;
}
function decodeHistory(body) {
  const from = Date.parse(body.from);
  const to = Date.parse(body.to);
  return {
    from, to, points: body.points,
    temperature: decodeSeries(body.temperature, from),
    ph: decodeSeries(body.ph, from),
    alarms: body.alarms.map(([a, b]) => [from + a, from + b])
  };
}

function niceRange(values, minimumSpan) {
  if (!values.length) return [0, 1];
  let lo = Math.min(...values);
  let hi = Math.max(...values);
  if (hi - lo < minimumSpan) { const mid = (hi + lo) / 2; lo = mid - minimumSpan / 2; hi = mid + minimumSpan / 2; }
  const pad = (hi - lo) * 0.08;
  return [lo - pad, hi + pad];
}

function drawChart() {
  const canvas = $('chart');
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth || 800;
  const height = canvas.clientHeight || 320;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  g.font = '11px "DejaVu Sans", sans-serif';
  const left = 44, right = width - 40, top = 18, bottom = height - 26;
  g.strokeStyle = '#c5ccd6';
  g.strokeRect(left, top, right - left, bottom - top);
  if (!history) return;
  const span = Math.max(1, history.to - history.from);
  const x = (ms) => left + (ms - history.from) / span * (right - left);
  g.fillStyle = 'rgba(198, 40, 40, 0.18)';
  for (const [a, b] of history.alarms) g.fillRect(x(a), top, Math.max(1, x(b) - x(a)), bottom - top);
  const [tLo, tHi] = niceRange(history.temperature.map((p) => p[1]), 1);
  const [pLo, pHi] = niceRange(history.ph.map((p) => p[1]), 0.2);
  const line = (points, lo, hi, colour) => {
    g.strokeStyle = colour;
    g.lineWidth = 1.5;
    g.beginPath();
    points.forEach(([ms, v], i) => {
      const px = x(ms), py = bottom - (v - lo) / (hi - lo) * (bottom - top);
      if (i) g.lineTo(px, py); else g.moveTo(px, py);
    });
    g.stroke();
  };
  line(history.temperature, tLo, tHi, '#d84315');
  line(history.ph, pLo, pHi, '#1565c0');
  g.fillStyle = '#5b6675';
  for (let i = 0; i <= 4; ++i) {
    const y = bottom - i / 4 * (bottom - top);
    g.textAlign = 'right';
    g.fillStyle = '#d84315';
    g.fillText((tLo + i / 4 * (tHi - tLo)).toFixed(1), left - 4, y + 4);
    g.textAlign = 'left';
    g.fillStyle = '#1565c0';
    g.fillText((pLo + i / 4 * (pHi - pLo)).toFixed(2), right + 4, y + 4);
  }
  g.fillStyle = '#5b6675';
  g.textAlign = 'center';
  const day = 86400000;
  for (let i = 0; i <= 4; ++i) {
    const ms = history.from + i / 4 * span;
    const d = new Date(ms);
    const pad = (n) => String(n).padStart(2, '0');
    const text = span <= day ? `${pad(d.getHours())}:${pad(d.getMinutes())}`
      : span <= 8 * day ? `${pad(d.getDate())}.${pad(d.getMonth() + 1)} ${pad(d.getHours())}:${pad(d.getMinutes())}`
        : `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.${d.getFullYear()}`;
    g.fillText(text, x(ms), bottom + 16);
  }
  g.textAlign = 'left';
  g.fillStyle = '#d84315';
  g.fillText(t('temperatureAxis'), left, 12);
  g.textAlign = 'right';
  g.fillStyle = '#1565c0';
  g.fillText('pH', right, 12);
}

document.addEventListener('DOMContentLoaded', () => {
  $('login').addEventListener('submit', login);
  $('logout').addEventListener('click', logout);
  $('language').addEventListener('click', () => {
    language = language === 'pl' ? 'en' : 'pl';
    localStorage.setItem('kelvor-language', language);
    applyLanguage();
  });
  $('clockButton').addEventListener('click', () => runCommand('clock', {}));
  $('readButton').addEventListener('click', () => runCommand('read', {}));
  $('sendFile').addEventListener('change', sendFile);
  $('setpointForm').addEventListener('submit', sendSetpoints);
  for (const b of document.querySelectorAll('[data-range]')) {
    b.addEventListener('click', () => { range = Number(b.dataset.range); loadHistory(); });
  }
  window.addEventListener('resize', drawChart);
  setInterval(updateStale, 1000);
  applyLanguage();
  start();
});
