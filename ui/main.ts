document.getElementById('app')!.textContent = 'Tamwick';
