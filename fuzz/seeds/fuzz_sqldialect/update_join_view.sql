create view v as select a.id, b.code from t a join t b on b.id = a.id where a.m > 0
update v set code += 'x' where id = 1